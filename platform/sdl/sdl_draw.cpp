// Drawing into the back buffer: colours, the blending in force, pixels,
// filled boxes, clearing, and the images with their transparency (loaded by
// sdl_images.cpp). The render target is the back buffer throughout, except
// inside a flip.
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

// SDL keeps drawing in a queue until the picture is presented or read back,
// and a program may draw for as long as it likes before it flips: without a
// bound the queue takes gigabytes, and ending the run replays all of it. So
// the queue is run after every DRAWINGS_PER_FLUSH drawings, which holds it to
// a few hundred kilobytes; the picture is the same, only drawn sooner.
constexpr int DRAWINGS_PER_FLUSH = 1024;
static int g_unflushed_drawings = 0;

void sdl_count_drawing() {
  if (++g_unflushed_drawings < DRAWINGS_PER_FLUSH) return;
  g_unflushed_drawings = 0;
  SDL_RenderFlush(g_kit.renderer);
}

void kit_draw_to_back_buffer() {
  if (g_kit.renderer != nullptr) SDL_SetRenderTarget(g_kit.renderer, g_kit.back_buffer);
}

void kit_clear_screen() {
  if (g_kit.renderer == nullptr) return;
  // Clearing ignores the blending: the screen becomes plain black.
  SDL_SetRenderDrawColor(g_kit.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_kit.renderer);
  sdl_count_drawing();
}

KitColor kit_color(int red, int green, int blue) {
  auto clamp = [](int v) { return static_cast<KitColor>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
}

void kit_set_blend(int mode, int amount) {
  g_kit.is_blending = mode == BLEND_ALPHA;
  g_kit.blend_alpha = static_cast<Uint8>(amount < 0 ? 0 : amount > 255 ? 255 : amount);
}

// Prepares the renderer to draw a plain colour under the blending in force.
static void use_color(KitColor color) {
  SDL_SetRenderDrawBlendMode(g_kit.renderer,
                             g_kit.is_blending ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(g_kit.renderer, static_cast<Uint8>(color >> 16),
                         static_cast<Uint8>(color >> 8), static_cast<Uint8>(color),
                         g_kit.is_blending ? g_kit.blend_alpha : 255);
}

void kit_draw_pixel(int x, int y, KitColor color) {
  if (g_kit.renderer == nullptr || x < 0 || y < 0 || x >= g_kit.width || y >= g_kit.height)
    return;
  use_color(color);
  SDL_RenderDrawPoint(g_kit.renderer, x, y);
  sdl_count_drawing();
}

// True when the renderer draws with the CPU into plain memory: SDL's own
// software renderer, the one of a machine without a GPU driver. Asked once
// per renderer; sdl_forget_renderer forgets the answer with the renderer.
static SDL_Renderer* g_known_renderer = nullptr;  // the renderer g_is_software describes
static bool g_is_software = false;

static bool is_software_renderer() {
  if (g_known_renderer != g_kit.renderer) {
    SDL_RendererInfo info;
    g_is_software = SDL_GetRendererInfo(g_kit.renderer, &info) == 0 &&
                    (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    g_known_renderer = g_kit.renderer;
  }
  return g_is_software;
}

// The software renderer fills an opaque rectangle with SDL_FillRect, which
// writes every row of 16 pixels or more with streaming stores that bypass the
// cache: for a small box, whose rows are short and land on lines the cache
// holds, that costs several times the fill itself. Rows of at most
// STRIP_WIDTH pixels are written with plain stores, so a narrow box is filled
// as strips side by side; each pixel still gets the one colour, so the picture
// is the same. From STRIPS_BELOW pixels on a row is long enough for streaming
// to pay, and a box as wide as the screen is filled as one run of rows.
// Blended fills never stream, and another renderer fills on the GPU.
constexpr int STRIP_WIDTH = 15;
constexpr int STRIPS_BELOW = 256;

static void fill_rect(int x, int y, int w, int h) {
  if (g_kit.is_blending || w >= STRIPS_BELOW || w == g_kit.width || !is_software_renderer()) {
    SDL_Rect rect{x, y, w, h};
    SDL_RenderFillRect(g_kit.renderer, &rect);
    return;
  }
  SDL_Rect strips[(STRIPS_BELOW + STRIP_WIDTH - 1) / STRIP_WIDTH];
  int count = 0;
  for (int left = x; left < x + w; left += STRIP_WIDTH)
    strips[count++] = SDL_Rect{left, y, SDL_min(STRIP_WIDTH, x + w - left), h};
  SDL_RenderFillRects(g_kit.renderer, strips, count);
}

void kit_draw_box(int x1, int y1, int x2, int y2, KitColor color, bool filled) {
  if (g_kit.renderer == nullptr) return;
  // A far corner at, left of or above the near corner leaves nothing to
  // fill. Clipping to the screen first keeps every size within an int.
  int64_t left = SDL_max(static_cast<int64_t>(x1), 0);
  int64_t top = SDL_max(static_cast<int64_t>(y1), 0);
  int64_t right = SDL_min(static_cast<int64_t>(x2), static_cast<int64_t>(g_kit.width));
  int64_t bottom = SDL_min(static_cast<int64_t>(y2), static_cast<int64_t>(g_kit.height));
  use_color(color);
  if (filled) {
    if (right <= left || bottom <= top) return;
    fill_rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
              static_cast<int>(bottom - top));
  } else {
    // An outline keeps the same extent: the columns x1..x2-1 and rows y1..y2-1.
    if (x2 <= x1 || y2 <= y1) return;
    SDL_Rect rect{x1, y1, static_cast<int>(static_cast<int64_t>(x2) - x1),
                  static_cast<int>(static_cast<int64_t>(y2) - y1)};
    SDL_RenderDrawRect(g_kit.renderer, &rect);
  }
  sdl_count_drawing();
}

void sdl_max_texture_size(int* width, int* height) {
  SDL_RendererInfo info;
  if (g_kit.renderer == nullptr || SDL_GetRendererInfo(g_kit.renderer, &info) != 0)
    info.max_texture_width = info.max_texture_height = 0;
  // A renderer that names no limit still gets one: 16384 pixels on a side is
  // far past any screen, and such an image already takes a gigabyte.
  *width = info.max_texture_width > 0 ? info.max_texture_width : 16384;
  *height = info.max_texture_height > 0 ? info.max_texture_height : 16384;
}

void kit_draw_image(int x, int y, int image, bool transparent) {
  if (g_kit.renderer == nullptr) return;
  SDL_Texture* texture = sdl_image_texture(image);
  if (texture == nullptr) return;
  SDL_Rect target{x, y, 0, 0};
  SDL_QueryTexture(texture, nullptr, nullptr, &target.w, &target.h);
  SDL_SetTextureBlendMode(texture, transparent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetTextureAlphaMod(texture, g_kit.is_blending ? g_kit.blend_alpha : 255);
  SDL_RenderCopy(g_kit.renderer, texture, nullptr, &target);
  sdl_count_drawing();
}

void sdl_forget_renderer() { g_known_renderer = nullptr; }

bool sdl_read_back_buffer(uint32_t* pixels, int room) {
  if (g_kit.renderer == nullptr || g_kit.back_buffer == nullptr ||
      room < g_kit.width * g_kit.height)
    return false;
  SDL_SetRenderTarget(g_kit.renderer, g_kit.back_buffer);
  if (SDL_RenderReadPixels(g_kit.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels,
                           g_kit.width * 4) != 0)
    return false;
  for (int i = 0; i < g_kit.width * g_kit.height; i++) pixels[i] &= 0xFFFFFF;
  return true;
}
