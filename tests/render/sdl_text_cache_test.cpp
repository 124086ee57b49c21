// The cache of rendered texts on the software renderer: a text drawn from a
// texture that held other texts before must leave the very bytes that a
// texture made for it alone leaves, and the cache's textures stay within
// their budget of pixels however long the texts.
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

}  // namespace
