// Fonts and text: the default face found through fontconfig, fonts opened
// with SDL2_ttf and rendered solid (no antialiasing), Shift-JIS converted to
// UTF-8 with iconv, and a bounded cache of rendered texts so that a frame of
// a thousand texts renders only those it has not drawn lately.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

// --- Shift-JIS to UTF-8 ---------------------------------------------------------

int sdl_sjis_to_utf8(const char* text, int count, char* out, int room) {
  if (room <= 0) return 0;
  static iconv_t converter = iconv_open("UTF-8", "CP932");
  char* in_at = const_cast<char*>(text);
  size_t in_left = count > 0 ? static_cast<size_t>(count) : 0;
  char* out_at = out;
  size_t out_left = static_cast<size_t>(room - 1);  // the terminator's byte stays free
  bool has_converter = converter != reinterpret_cast<iconv_t>(-1);
  while (in_left > 0 && out_left > 0) {
    if (has_converter) {
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
      if (iconv(converter, &in_at, &in_left, &out_at, &out_left) != static_cast<size_t>(-1) ||
          errno == E2BIG)
        break;
      if (out_left == 0) break;
    }
    // Not CP932 here (or no converter, when only ASCII passes): one byte
    // becomes '?', and the conversion goes on behind it.
    unsigned char c = static_cast<unsigned char>(*in_at);
    *out_at++ = (!has_converter && c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    out_left--;
    in_at++;
    in_left--;
  }
  *out_at = 0;
  return static_cast<int>(out_at - out);
}

// --- fonts -----------------------------------------------------------------------

constexpr int FONT_SLOTS = 64;          // far more than the one text font the system keeps
constexpr int BOLD_THICKNESS = 7;       // thickness 0..9; from this on a bold weight
constexpr int FACE_NAME_BYTES = 256;    // a face name is cut here

// A font is opened at its first use, not when it is made: finding its face
// reads fontconfig's configuration and caches, some 40 % of the start-up of a
// program that never draws a text (and of every screen-size change).
struct FontSlot {
  bool is_used = false;    // handed out by kit_create_font and not deleted
  bool is_opened = false;  // its face was looked for; font may still be nullptr
  bool has_face = false;   // face holds a name; otherwise the default face
  char face[FACE_NAME_BYTES + 1] = "";
  int size = 0;
  int thickness = 0;
  TTF_Font* font = nullptr;
  int raise = 0;           // pixels a text of the font is drawn above its y
};
static FontSlot g_fonts[FONT_SLOTS];    // handle n is g_fonts[n - 1]

// The file (and face index) that fontconfig gives for face, or for Japanese
// sans-serif text when face is nullptr.
static bool find_font_file(const char* face, char* path, int room, int* index) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face ? face : "sans-serif"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  FcChar8* file = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
               std::snprintf(path, static_cast<size_t>(room), "%s", file) < room;
  if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
  FcPatternDestroy(match);
  return found;
}

// True when the face lays text out in the cells that programs count on: a
// half-width glyph half the size wide and a full-width one the size.
static bool fits_text_cells(const char* path, int index, int size) {
  TTF_Font* font = TTF_OpenFontIndex(path, size, index);
  if (font == nullptr) return false;
  TTF_SetFontHinting(font, TTF_HINTING_MONO);
  int min_x, max_x, min_y, max_y, half = 0, full = 0;
  bool fits = TTF_GlyphIsProvided32(font, 'M') && TTF_GlyphIsProvided32(font, 0x3042) &&
              TTF_GlyphMetrics32(font, 'M', &min_x, &max_x, &min_y, &max_y, &half) == 0 &&
              TTF_GlyphMetrics32(font, 0x3042, &min_x, &max_x, &min_y, &max_y, &full) == 0 &&
              full == size && (half == size / 2 || half == (size + 1) / 2);
  TTF_CloseFont(font);
  return fits;
}

// The default face of the text font: a Japanese monospace face of the weight
// asked for, found through fontconfig, whose glyphs fit the text cells at
// size. The weight is the face's own, so a regular face that fontconfig would
// embolden does not count as bold. False when no installed face qualifies.
static bool find_default_face(bool is_bold, int size, char* path, int room, int* index) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddInteger(pattern, FC_WEIGHT, is_bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  // Every installed face, best match first (untrimmed: a bold face adds no
  // characters to its regular one, and trimming would drop it).
  FcFontSet* faces = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (faces == nullptr) return false;
  bool found = false;
  for (int i = 0; i < faces->nfont && !found; i++) {
    FcPattern* face = faces->fonts[i];
    int weight = 0;
    FcLangSet* langs = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetInteger(face, FC_WEIGHT, 0, &weight) != FcResultMatch ||
        (is_bold ? weight < FC_WEIGHT_BOLD : weight > FC_WEIGHT_MEDIUM) ||
        FcPatternGetLangSet(face, FC_LANG, 0, &langs) != FcResultMatch ||
        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangDifferentLang ||
        FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch ||
        std::snprintf(path, static_cast<size_t>(room), "%s", file) >= room)
      continue;
    if (FcPatternGetInteger(face, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    found = fits_text_cells(path, *index, size);
  }
  FcFontSetDestroy(faces);
  return found;
}

// How far above its y a text of this font is drawn, so that the face's em
// square stands where the system's Japanese faces put it: its top one pixel
// below the text's y. Faces made for Latin accents reach higher than that,
// and without the raise their text would sit some pixels lower than the same
// text in another face. Japanese faces draw the full block U+2588 over their
// em square; a face without it, or already that low, is not moved.
static int raise_of(TTF_Font* font) {
  int min_x, max_x, min_y, max_y, advance;
  if (!TTF_GlyphIsProvided32(font, 0x2588) ||
      TTF_GlyphMetrics32(font, 0x2588, &min_x, &max_x, &min_y, &max_y, &advance) != 0)
    return 0;
  int raise = TTF_FontAscent(font) - (max_y + 1);
  return raise > 0 ? raise : 0;
}

// The default face, looked up once for each weight and size: the screen-size
// change makes the font again and needs no second search.
struct DefaultFace {
  int size = 0;                   // 0: not looked up yet
  char path[4096] = "";           // "": none at all
  int index = 0;                  // the face's index in its file
  bool is_synthetic_bold = false;  // a regular face, emboldened when drawn
};

static const DefaultFace& default_face(bool is_bold, int size) {
  static DefaultFace faces[2];
  DefaultFace& face = faces[is_bold ? 1 : 0];
  if (face.size == size) return face;
  face.size = size;
  face.is_synthetic_bold = false;
  if (find_default_face(is_bold, size, face.path, sizeof face.path, &face.index)) return face;
  // No face of that weight fits the cells: the Japanese sans-serif face, made
  // bold by the renderer when bold was asked for.
  face.is_synthetic_bold = is_bold;
  if (!find_font_file(nullptr, face.path, sizeof face.path, &face.index)) face.path[0] = 0;
  return face;
}

// Opens the font that a slot asks for; nullptr when no face can be found.
static TTF_Font* open_font(const FontSlot& slot) {
  int size = slot.size > 0 ? slot.size : 16;
  bool is_bold = slot.thickness >= BOLD_THICKNESS;
  bool is_synthetic_bold = is_bold;
  char path[4096];
  int index = 0;
  if (!slot.has_face) {
    const DefaultFace& found = default_face(is_bold, size);
    std::snprintf(path, sizeof path, "%s", found.path);
    index = found.index;
    is_synthetic_bold = found.is_synthetic_bold;
  } else {
    char face_utf8[FACE_NAME_BYTES * 3 + 1];
    sdl_sjis_to_utf8(slot.face, static_cast<int>(std::strlen(slot.face)), face_utf8,
                     sizeof face_utf8);
    if (!find_font_file(face_utf8, path, sizeof path, &index)) path[0] = 0;
  }
  if (path[0] == 0) return nullptr;
  TTF_Font* font = TTF_OpenFontIndex(path, size, index);
  if (font == nullptr) return nullptr;
  TTF_SetFontHinting(font, TTF_HINTING_MONO);
  if (is_synthetic_bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  return font;
}

int kit_create_font(const char* face, int size, int thickness) {
  if (!TTF_WasInit()) return -1;
  int n = 0;
  while (n < FONT_SLOTS && g_fonts[n].is_used) n++;
  if (n == FONT_SLOTS) return -1;
  FontSlot& slot = g_fonts[n];
  slot = FontSlot();
  slot.is_used = true;
  slot.has_face = face != nullptr;
  if (face != nullptr) {
    size_t length = strnlen(face, FACE_NAME_BYTES);
    std::memcpy(slot.face, face, length);
    slot.face[length] = 0;
  }
  slot.size = size;
  slot.thickness = thickness;
  return n + 1;
}

// The slot of a handle that kit_create_font gave and nobody deleted.
static FontSlot* slot_of(int handle) {
  if (handle < 1 || handle > FONT_SLOTS || !g_fonts[handle - 1].is_used) return nullptr;
  return &g_fonts[handle - 1];
}

// The font of a handle, opened at its first use; nullptr when there is none
// or its face could not be found.
static TTF_Font* font_of(int handle) {
  FontSlot* slot = slot_of(handle);
  if (slot == nullptr) return nullptr;
  if (!slot->is_opened && TTF_WasInit()) {
    slot->is_opened = true;
    slot->font = open_font(*slot);
    slot->raise = slot->font != nullptr ? raise_of(slot->font) : 0;
  }
  return slot->font;
}

TTF_Font* sdl_font(int handle) { return font_of(handle); }
int sdl_font_raise(int handle) { return font_of(handle) != nullptr ? g_fonts[handle - 1].raise : 0; }

// --- the cache of rendered texts --------------------------------------------------

// A text once rendered in white; colour and blending are applied when it is
// drawn. Slots are found by hash with a short probe, and a full probe window
// gives up its least recently drawn entry, so the cache never grows.
//
// A slot keeps its texture when it takes another text, and the new text is
// written into it when it fits. Destroying a texture is what costs: on the
// software renderer every surface that was ever drawn onto the back buffer is
// on a list of the back buffer's, and destroying one walks that list, so with
// a full cache each replaced text cost tens of microseconds. Textures are
// therefore made a little wider than their text (widths in steps of powers of
// two), so that the next text of about the same length fits the same one; a
// text is drawn from the top-left part of its texture that it covers.
//
// A line wider than a texture may be (16384 pixels where the renderer names
// no smaller limit: some 2,000 characters) is rendered whole, so that every glyph stands where it stands in
// the whole line, and only its columns that fall on the screen go into the
// texture. A draw further left or right, which shows other columns, renders
// the line again: slow, but such lines are rare, and the memory stays that of
// one screen's width.
struct CachedText {
  bool is_used = false;            // holds a text; a free slot may still hold a texture
  int font = 0;                    // the font handle the text was rendered with
  uint64_t hash = 0;               // of font and bytes, see hash_text
  int length = 0;                  // bytes of the text
  char* bytes = nullptr;           // the Shift-JIS bytes, owned, room for bytes_room
  int bytes_room = 0;
  SDL_Texture* texture = nullptr;  // owned; kept when the slot takes another text
  int texture_w = 0, texture_h = 0;
  int w = 0, h = 0;                // the text's part of the texture; 0 x 0 draws nothing
  bool is_part = false;            // the line is wider than a texture: w holds some of it
  int left = 0;                    // the column of the whole line where the held part begins
  int line_w = 0;                  // the whole line's width in pixels
  uint64_t last_drawn = 0;         // g_draw_clock at the latest draw
  uint64_t texture_made = 0;       // g_textures_made when the texture was made
};

constexpr int CACHE_SLOTS = 4096;
constexpr int CACHE_PROBE = 8;
// The textures of the cache together hold at most this many pixels (64 MB),
// some 13,000 of the smallest: 4,096 texts a thousand characters long would
// otherwise take 2.5 GB.
constexpr int64_t CACHE_PIXELS = 16 * 1024 * 1024;
constexpr int MIN_TEXTURE_WIDTH = 64;  // a number or a short word
static CachedText g_cache[CACHE_SLOTS];
static uint64_t g_draw_clock = 0;
static uint64_t g_textures_made = 0;
static int64_t g_cache_pixels = 0;  // the pixels of every texture in g_cache

static void destroy_texture(CachedText& entry) {
  if (entry.texture == nullptr) return;
  SDL_DestroyTexture(entry.texture);
  g_cache_pixels -= static_cast<int64_t>(entry.texture_w) * entry.texture_h;
  entry.texture = nullptr;
  entry.texture_w = entry.texture_h = 0;
}

// The slot no longer holds its text; it keeps its texture and byte room.
static void forget(CachedText& entry) {
  entry.is_used = false;
  entry.w = entry.h = 0;
  entry.is_part = false;
  entry.left = entry.line_w = 0;
}

static void drop(CachedText& entry) {
  destroy_texture(entry);
  delete[] entry.bytes;
  entry = CachedText();
}

static uint64_t hash_text(int font, const char* text, int count) {
  uint64_t hash = 1469598103934665603ull ^ static_cast<uint64_t>(font);
  for (int i = 0; i < count; i++) {
    hash ^= static_cast<unsigned char>(text[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

constexpr int MAX_TEXT_BYTES = 4096;  // a longer text draws its first 4096 bytes

// The pixel format that SDL_CreateTextureFromSurface gives a rendered text on
// this renderer; the cache's textures take it, so that converting a text into
// one leaves the very pixels that texture would have held. Found once, from
// a texture made and dropped for it; sdl_release_fonts forgets it with the
// renderer.
static Uint32 g_text_format = SDL_PIXELFORMAT_UNKNOWN;

static Uint32 text_format(SDL_Surface* rendered) {
  if (g_text_format == SDL_PIXELFORMAT_UNKNOWN) {
    SDL_Texture* probe = SDL_CreateTextureFromSurface(g_kit.renderer, rendered);
    if (probe == nullptr) return SDL_PIXELFORMAT_UNKNOWN;
    SDL_QueryTexture(probe, &g_text_format, nullptr, nullptr, nullptr);
    SDL_DestroyTexture(probe);  // never drawn: on no list
  }
  return g_text_format;
}

// Gives entry a texture that holds w x h: its own when that fits and is not
// more than one step too wide, else a new one.
static bool make_room(CachedText& entry, Uint32 format, int w, int h) {
  int max_w = 0, max_h = 0;
  sdl_max_texture_size(&max_w, &max_h);
  int width = MIN_TEXTURE_WIDTH;
  while (width < w && width < max_w / 2) width *= 2;
  if (width < w) width = w;  // near the limit: the text's own width, which may not fit either
  if (entry.texture != nullptr && entry.texture_h == h && entry.texture_w >= w &&
      entry.texture_w <= 2 * width)
    return true;
  destroy_texture(entry);
  int64_t pixels = static_cast<int64_t>(width) * h;
  while (g_cache_pixels + pixels > CACHE_PIXELS) {
    CachedText* oldest = nullptr;
    for (CachedText& other : g_cache)
      if (other.texture != nullptr && (oldest == nullptr || other.last_drawn < oldest->last_drawn))
        oldest = &other;
    if (oldest == nullptr) break;
    destroy_texture(*oldest);
    forget(*oldest);
  }
  entry.texture = SDL_CreateTexture(g_kit.renderer, format, SDL_TEXTUREACCESS_STATIC, width, h);
  if (entry.texture == nullptr) return false;
  SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
  entry.texture_w = width;
  entry.texture_h = h;
  entry.texture_made = ++g_textures_made;
  g_cache_pixels += pixels;
  return true;
}

// The columns from..to of a line line_w pixels wide, drawn at x, that fall on
// the screen; from == to when none does.
static void columns_on_screen(int x, int line_w, int* from, int* to) {
  int64_t first = SDL_clamp(-static_cast<int64_t>(x), 0, line_w);
  *from = static_cast<int>(first);
  *to = static_cast<int>(SDL_clamp(static_cast<int64_t>(g_kit.width) - x, first, line_w));
}

// The columns from..to of a rendered text as a surface of their own that
// shares its pixels, palette and colour key: converting a pixel depends on
// nothing but that pixel, so the view converts to exactly those columns of
// the whole text's conversion. nullptr for a format of less than a byte a
// pixel, which the rendering never gives.
static SDL_Surface* column_view(SDL_Surface* surface, int from, int to) {
  const SDL_PixelFormat* format = surface->format;
  if (format->BitsPerPixel != 8 * format->BytesPerPixel) return nullptr;
  SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(
      static_cast<Uint8*>(surface->pixels) + static_cast<ptrdiff_t>(from) * format->BytesPerPixel,
      to - from, surface->h, format->BitsPerPixel, surface->pitch, format->format);
  if (view == nullptr) return nullptr;
  Uint32 key = 0;
  SDL_BlendMode mode = SDL_BLENDMODE_NONE;
  if ((format->palette != nullptr && SDL_SetSurfacePalette(view, format->palette) != 0) ||
      (SDL_GetColorKey(surface, &key) == 0 && SDL_SetColorKey(view, SDL_TRUE, key) != 0) ||
      SDL_GetSurfaceBlendMode(surface, &mode) != 0 || SDL_SetSurfaceBlendMode(view, mode) != 0) {
    SDL_FreeSurface(view);
    return nullptr;
  }
  return view;
}

// Renders the entry's text, drawn at x, into its texture: the whole of it,
// or for a line wider than a texture the columns that x puts on the screen.
static void render_into(CachedText& entry, TTF_Font* font, int x) {
  entry.w = entry.h = 0;
  entry.is_part = false;
  entry.left = entry.line_w = 0;
  static char utf8[MAX_TEXT_BYTES * 3 + 1];
  sdl_sjis_to_utf8(entry.bytes, entry.length, utf8, sizeof utf8);
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface = TTF_RenderUTF8_Solid(font, utf8, white);
  if (surface == nullptr) return;  // empty or unrenderable: draws nothing
  int max_w = 0, max_h = 0;
  sdl_max_texture_size(&max_w, &max_h);
  int from = 0, to = surface->w;
  entry.is_part = surface->w > max_w;
  if (entry.is_part) {
    columns_on_screen(x, surface->w, &from, &to);
    to = SDL_min(to, from + max_w);
  }
  entry.left = from;
  entry.line_w = surface->w;
  SDL_Surface* part = !entry.is_part ? surface : from < to ? column_view(surface, from, to) : nullptr;
  Uint32 format = part == nullptr ? static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN) : text_format(part);
  SDL_Surface* converted =
      format == SDL_PIXELFORMAT_UNKNOWN ? nullptr : SDL_ConvertSurfaceFormat(part, format, 0);
  if (part != surface && part != nullptr) SDL_FreeSurface(part);
  SDL_FreeSurface(surface);
  if (converted == nullptr) return;
  if (make_room(entry, format, converted->w, converted->h)) {
    SDL_Rect rect{0, 0, converted->w, converted->h};
    if (SDL_UpdateTexture(entry.texture, &rect, converted->pixels, converted->pitch) == 0) {
      entry.w = converted->w;
      entry.h = converted->h;
    }
  }
  SDL_FreeSurface(converted);
}

// True when the entry holds every column of its line that shows at x.
static bool holds_what_shows(const CachedText& entry, int x) {
  if (!entry.is_part) return true;
  int from = 0, to = 0;
  columns_on_screen(x, entry.line_w, &from, &to);
  return from == to || (from >= entry.left && to <= entry.left + entry.w);
}

static CachedText& find_or_render(int handle, TTF_Font* font, const char* text, int count,
                                  int x) {
  uint64_t hash = hash_text(handle, text, count);
  int start = static_cast<int>(hash % CACHE_SLOTS);
  CachedText* victim = nullptr;  // the first free slot, else the least recently drawn
  for (int i = 0; i < CACHE_PROBE; i++) {
    CachedText& entry = g_cache[(start + i) % CACHE_SLOTS];
    if (!entry.is_used) {
      if (victim == nullptr || victim->is_used) victim = &entry;
      continue;
    }
    if (entry.font == handle && entry.hash == hash && entry.length == count &&
        std::memcmp(entry.bytes, text, static_cast<size_t>(count)) == 0) {
      if (!holds_what_shows(entry, x)) render_into(entry, font, x);
      return entry;
    }
    if (victim == nullptr || (victim->is_used && entry.last_drawn < victim->last_drawn))
      victim = &entry;
  }
  forget(*victim);
  if (victim->bytes_room < count) {
    delete[] victim->bytes;
    victim->bytes = new char[static_cast<size_t>(count)];
    victim->bytes_room = count;
  }
  victim->is_used = true;
  victim->font = handle;
  victim->hash = hash;
  victim->length = count;
  std::memcpy(victim->bytes, text, static_cast<size_t>(count));
  render_into(*victim, font, x);
  return *victim;
}

int kit_draw_text(int x, int y, const char* text, int byte_count, KitColor color, int font,
                  KitColor edge_color, int vertical) {
  (void)edge_color;  // the system draws no edges
  (void)vertical;    // nor vertical text
  TTF_Font* ttf = font_of(font);
  if (g_kit.renderer == nullptr || ttf == nullptr || text == nullptr) return -1;
  int raise = g_fonts[font - 1].raise;
  y = y < INT32_MIN + raise ? INT32_MIN : y - raise;
  if (byte_count <= 0) return 0;
  if (byte_count > MAX_TEXT_BYTES) byte_count = MAX_TEXT_BYTES;
  CachedText& entry = find_or_render(font, ttf, text, byte_count, x);
  entry.last_drawn = ++g_draw_clock;
  // The held part of a wide line stands at its own column; right of the
  // screen it shows nothing (and x + left could pass the int range).
  int64_t left = static_cast<int64_t>(x) + entry.left;
  if (entry.w == 0 || left >= g_kit.width) return 0;
  SDL_SetTextureColorMod(entry.texture, static_cast<Uint8>(color >> 16),
                         static_cast<Uint8>(color >> 8), static_cast<Uint8>(color));
  SDL_SetTextureAlphaMod(entry.texture, g_kit.is_blending ? g_kit.blend_alpha : 255);
  SDL_Rect part{0, 0, entry.w, entry.h}, target{static_cast<int>(left), y, entry.w, entry.h};
  SDL_RenderCopy(g_kit.renderer, entry.texture, &part, &target);
  sdl_count_drawing();
  return 0;
}

int64_t sdl_text_cache_pixels() { return g_cache_pixels; }

void kit_delete_font(int font) {
  FontSlot* slot = slot_of(font);
  if (slot == nullptr) return;
  if (slot->font != nullptr) {
    // Its texts go; their textures stay for the texts of the next font.
    for (CachedText& entry : g_cache)
      if (entry.is_used && entry.font == font) forget(entry);
    TTF_CloseFont(slot->font);
  }
  *slot = FontSlot();
}

void sdl_release_fonts() {
  // A texture is drawn first right after it is made, and the back buffer's
  // list (see CachedText) holds the latest first: going from the newest to
  // the oldest, each one is found at the head of that list, where in any other
  // order a full cache took some 50 ms to let go.
  static CachedText* by_age[CACHE_SLOTS];
  int count = 0;
  for (CachedText& entry : g_cache) by_age[count++] = &entry;
  std::sort(by_age, by_age + count, [](const CachedText* a, const CachedText* b) {
    return a->texture_made > b->texture_made;
  });
  for (int i = 0; i < count; i++) drop(*by_age[i]);
  g_text_format = SDL_PIXELFORMAT_UNKNOWN;
  for (int handle = 1; handle <= FONT_SLOTS; handle++) kit_delete_font(handle);
}
