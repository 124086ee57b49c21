// The cache of rendered texts on the software renderer: a text drawn from a
// texture that held other texts before must leave the very bytes that a
// texture made for it alone leaves, the cache's textures stay within their
// budget of pixels however long the texts, and a line wider than any texture
// shows what falls on the screen.
#include <SDL_ttf.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/render/software_kit.h"

namespace {

class SdlTextCache : public SoftwareKit {
 protected:
  void SetUp() override {
    SoftwareKit::SetUp();
    font = kit_create_font(nullptr, 16, 8);
    ASSERT_GT(font, 0);
  }

  // A background of all different pixels, so that a blend shows in every one.
  void paint_background() {
    kit_set_blend(BLEND_NONE, 0);
    for (int y = 0; y < 480; y += 8)
      for (int x = 0; x < 640; x += 8)
        kit_draw_box(x, y, x + 8, y + 8, kit_color(x * 2, y, (x ^ y) & 0xFF), true);
  }

  // The text drawn as one texture made for it from the rendered surface, as
  // high as kit_draw_text puts the font's texts.
  void draw_alone(int x, int y, const std::string& sjis, KitColor color, Uint8 alpha) {
    char utf8[256];
    sdl_sjis_to_utf8(sjis.data(), static_cast<int>(sjis.size()), utf8, sizeof utf8);
    SDL_Surface* surface =
        TTF_RenderUTF8_Solid(sdl_font(font), utf8, SDL_Color{255, 255, 255, 255});
    ASSERT_NE(surface, nullptr);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(g_kit.renderer, surface);
    ASSERT_NE(texture, nullptr);
    SDL_SetTextureColorMod(texture, color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF);
    SDL_SetTextureAlphaMod(texture, alpha);
    SDL_Rect target{x, y - sdl_font_raise(font), surface->w, surface->h};
    SDL_RenderCopy(g_kit.renderer, texture, nullptr, &target);
    SDL_RenderFlush(g_kit.renderer);
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(surface);
  }

  int font = 0;
};

TEST_F(SdlTextCache, TextsInTexturesThatHeldOthersLeaveTheBytesOfTheirOwn) {
  // Fill every slot with a wide text, so that each text below takes over a
  // texture that holds other glyphs further right.
  char wide[32];
  for (int n = 0; n < 6000; n++) {
    int length = std::snprintf(wide, sizeof wide, "WWWWWWWWWWWW%d", n);
    kit_draw_text(n % 500, n % 400, wide, length, 0xFFFFFF, font, 0, 0);
  }
  struct Row {
    std::string text;
    int x, y;
    KitColor color;
    int blend;  // -1: none, else the alpha amount
  } rows[] = {
      {"ab", 100, 100, 0xFFFFFF, -1},
      {"12345", 10, 20, 0xFFFFFF, -1},
      {"Qorvel", 300, 200, 0xFF2040, -1},
      {"\x82\xA0\x82\xA2", 50, 60, 0xFFFFFF, -1},  // two hiragana
      {"x=-42", -5, -3, 0xFFFFFF, -1},             // cut at the top-left corner
      {"edge", 630, 470, 0xFFFFFF, -1},            // and at the bottom-right one
      {"half", 200, 300, 0xFFFFFF, 127},
      {"faint", 200, 330, 0x80FF80, 1},
      {"gone", 200, 360, 0xFFFFFF, 0},
      {"WWWWWWWWWWWW7", 400, 400, 0xFFFFFF, -1},  // one that is still cached
  };
  for (int round = 0; round < 2; round++)  // rendered, then drawn from the cache
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << row.text << " round " << round);
      paint_background();
      kit_set_blend(row.blend < 0 ? BLEND_NONE : BLEND_ALPHA, row.blend < 0 ? 0 : row.blend);
      kit_draw_text(row.x, row.y, row.text.data(), static_cast<int>(row.text.size()), row.color,
                    font, 0, 0);
      std::vector<uint32_t> cached = bytes();

      paint_background();
      draw_alone(row.x, row.y, row.text, row.color,
                 static_cast<Uint8>(row.blend < 0 ? 255 : row.blend));
      std::vector<uint32_t> alone = bytes();

      int differ = 0;
      for (size_t i = 0; i < cached.size(); i++) differ += cached[i] != alone[i];
      EXPECT_EQ(differ, 0);
    }
}

TEST_F(SdlTextCache, LongTextsStayWithinTheBudgetOfPixels) {
  // 300 texts of 1,000 characters: some 45 million pixels if all were kept.
  std::string text(1000, 'M');
  std::vector<uint32_t> first;
  for (int n = 0; n < 300; n++) {
    std::snprintf(&text[0], 5, "%04d", n);
    text[4] = 'M';
    kit_clear_screen();
    kit_draw_text(0, 0, text.data(), static_cast<int>(text.size()), 0xFFFFFF, font, 0, 0);
    if (n == 0) first = bytes();
    EXPECT_LE(sdl_text_cache_pixels(), 16 * 1024 * 1024);
  }
  EXPECT_GT(sdl_text_cache_pixels(), 8 * 1024 * 1024);  // the budget is used, not emptied
  // The first one, long evicted, is rendered again the same.
  std::snprintf(&text[0], 5, "%04d", 0);
  text[4] = 'M';
  kit_clear_screen();
  kit_draw_text(0, 0, text.data(), static_cast<int>(text.size()), 0xFFFFFF, font, 0, 0);
  EXPECT_EQ(bytes(), first);
}

// The same on each renderer that can be had: on the software one a texture
// may be any width, while OpenGL (Mesa's, headless) takes at most 16384
// pixels, where such a line drew nothing at all.
class WideTextLine : public SdlTextCache, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    // Above the fixture's own choice of the software renderer.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, GetParam(), SDL_HINT_OVERRIDE);
    SdlTextCache::SetUp();
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(g_kit.renderer, &info), 0);
    if (std::string(info.name) != GetParam()) GTEST_SKIP() << GetParam() << " cannot be had here";
  }
  void TearDown() override {
    SdlTextCache::TearDown();
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  }
};

INSTANTIATE_TEST_SUITE_P(Renderers, WideTextLine, ::testing::Values("software", "opengl"));

TEST_P(WideTextLine, ShowsWhatFallsOnTheScreen) {
  // Some 3,000 characters, half-width and a few full-width, in no repeating
  // order, so that a part shown a few columns off cannot match.
  std::string line;
  uint32_t seed = 12345;
  for (int n = 0; n < 3000; n++) {
    seed = seed * 1103515245u + 12345u;
    if (n % 41 == 7)
      line += "\x82\xA0";  // a hiragana
    else
      line += static_cast<char>('!' + (seed >> 16) % 94);
  }
  ASSERT_LE(line.size(), 4096u);  // all of it is drawn

  // The reference: the whole line as the font renders it, one byte a pixel,
  // nonzero where a glyph lights it.
  std::vector<char> utf8(line.size() * 3 + 1);
  sdl_sjis_to_utf8(line.data(), static_cast<int>(line.size()), utf8.data(),
                   static_cast<int>(utf8.size()));
  SDL_Surface* whole =
      TTF_RenderUTF8_Solid(sdl_font(font), utf8.data(), SDL_Color{255, 255, 255, 255});
  ASSERT_NE(whole, nullptr);
  ASSERT_EQ(whole->format->BytesPerPixel, 1);
  int max_w = 0, max_h = 0;
  sdl_max_texture_size(&max_w, &max_h);
  const int line_w = whole->w;
  ASSERT_GT(line_w, max_w + 640);

  const KitColor color = 0xFF2040;
  const struct {
    int x, y;
  } draws[] = {
      {0, 100},                     // its start; this one drew nothing at all
      {-line_w / 2, 100},           // from its middle, drawn again
      {-line_w / 2, 100},           // and the same once more, from what is held
      {-line_w / 2 + 3, 200},       // three columns further right
      {0, -5},                      // cut at the top
      {-(line_w - 100), 470},       // its last 100 columns, cut at the bottom
      {600, 50},                    // its first 40 columns at the right edge
      {-line_w, 0},                 // wholly left of the screen
      {640, 0},                     // wholly right of it
      {2147483647, 0},
      {-2147483647 - 1, 0},
  };
  for (const auto& draw : draws) {
    SCOPED_TRACE(::testing::Message() << "x " << draw.x << " y " << draw.y);
    paint_background();
    std::vector<uint32_t> expected = bytes();
    for (int row = 0; row < whole->h; row++)
      for (int column = 0; column < line_w; column++) {
        int64_t sx = static_cast<int64_t>(draw.x) + column,
                sy = static_cast<int64_t>(draw.y) - sdl_font_raise(font) + row;
        if (sx < 0 || sx >= 640 || sy < 0 || sy >= 480) continue;
        if (static_cast<const Uint8*>(whole->pixels)[row * whole->pitch + column] != 0)
          expected[sy * 640 + sx] = 0xFF000000u | color;
      }
    kit_draw_text(draw.x, draw.y, line.data(), static_cast<int>(line.size()), color, font, 0, 0);
    std::vector<uint32_t> drawn = bytes();
    int differ = 0;
    for (size_t i = 0; i < drawn.size(); i++) differ += drawn[i] != expected[i];
    EXPECT_EQ(differ, 0);
    // What is held is one screen's part of the line, not the whole of it.
    EXPECT_LE(sdl_text_cache_pixels(), 1024 * whole->h);
  }
  SDL_FreeSurface(whole);
}

}  // namespace
