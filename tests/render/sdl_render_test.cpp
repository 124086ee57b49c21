// The real SDL2 layer, headless: the offscreen video driver with the software
// renderer, the back buffer read back pixel by pixel after each drawing.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"
#include "tests/render/software_kit.h"

namespace {

constexpr KitColor BLACK = 0x000000;

class SdlRender : public SoftwareKit {
 protected:
  // The back buffer as 0xRRGGBB pixels, row by row.
  std::vector<uint32_t> screen() {
    std::vector<uint32_t> pixels(static_cast<size_t>(g_kit.width * g_kit.height));
    EXPECT_TRUE(sdl_read_back_buffer(pixels.data(), static_cast<int>(pixels.size())));
    return pixels;
  }
  uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) const {
    return pixels[static_cast<size_t>(y * g_kit.width + x)];
  }
  void fill(KitColor color) { kit_draw_box(0, 0, g_kit.width, g_kit.height, color, true); }

  // The pixels of the rectangle (x, y, w, h): what a drawing left there.
  std::vector<uint32_t> patch(int x, int y, int w, int h) {
    std::vector<uint32_t> all = screen(), out;
    for (int row = y; row < y + h; row++)
      for (int col = x; col < x + w; col++) out.push_back(at(all, col, row));
    return out;
  }
  static int count_not(const std::vector<uint32_t>& pixels, uint32_t color) {
    int n = 0;
    for (uint32_t p : pixels) n += p != color;
    return n;
  }
};

void expect_near_color(uint32_t actual, int r, int g, int b) {
  EXPECT_NEAR(static_cast<int>(actual >> 16 & 0xFF), r, 1) << std::hex << actual;
  EXPECT_NEAR(static_cast<int>(actual >> 8 & 0xFF), g, 1) << std::hex << actual;
  EXPECT_NEAR(static_cast<int>(actual & 0xFF), b, 1) << std::hex << actual;
}

TEST_F(SdlRender, ColorPacksAndClamps) {
  EXPECT_EQ(kit_color(0x12, 0x34, 0x56), 0x123456u);
  EXPECT_EQ(kit_color(-5, 300, 255), 0x00FFFFu);
  EXPECT_EQ(kit_color(INT_MIN, INT_MAX, 0), 0x00FF00u);
}

TEST_F(SdlRender, BoxFillsUpToButNotIncludingTheFarCorner) {
  struct Row {
    int x1, y1, x2, y2;
    int left, top, right, bottom;  // the filled columns and rows, right/bottom excluded
  } rows[] = {
      {10, 20, 15, 23, 10, 20, 15, 23},
      {0, 0, 9, 4, 0, 0, 9, 4},           // a 10 x 5 box of the graphics command
      {-5, -5, 3, 2, 0, 0, 3, 2},         // clipped at the top-left corner
      {635, 475, 700, 500, 635, 475, 640, 480},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 640, 480},
      {20, 20, 20, 30, 0, 0, 0, 0},       // no width: nothing
      {20, 20, 10, 30, 0, 0, 0, 0},       // far corner left of the near one: nothing
      {20, 20, 30, 10, 0, 0, 0, 0},       // far corner above: nothing
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.x1 << "," << row.y1 << "," << row.x2 << "," << row.y2);
    kit_clear_screen();
    kit_draw_box(row.x1, row.y1, row.x2, row.y2, 0xFF8000, true);
    std::vector<uint32_t> pixels = screen();
    int wrong = 0;
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++) {
        bool inside = x >= row.left && x < row.right && y >= row.top && y < row.bottom;
        wrong += at(pixels, x, y) != (inside ? 0xFF8000u : BLACK);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(SdlRender, PixelLandsOnItsSpotAndOffScreenIsIgnored) {
  kit_draw_pixel(3, 4, 0x00FF00);
  kit_draw_pixel(-1, 4, 0xFFFFFF);
  kit_draw_pixel(640, 480, 0xFFFFFF);
  std::vector<uint32_t> pixels = screen();
  EXPECT_EQ(at(pixels, 3, 4), 0x00FF00u);
  EXPECT_EQ(count_not(pixels, BLACK), 1);
}

TEST_F(SdlRender, FullScreenFillAlsoAfterScreenModeChange) {
  fill(0x336699);
  EXPECT_EQ(count_not(screen(), 0x336699), 0);

  ASSERT_EQ(kit_set_screen_mode(800, 600, 32, 60), 0);
  EXPECT_EQ(g_kit.width, 800);
  EXPECT_EQ(g_kit.height, 600);
  std::vector<uint32_t> pixels = screen();
  ASSERT_EQ(pixels.size(), 800u * 600u);
  // The old picture is kept where it fits; the new part starts black.
  EXPECT_EQ(at(pixels, 639, 479), 0x336699u);
  EXPECT_EQ(at(pixels, 640, 0), BLACK);
  EXPECT_EQ(at(pixels, 799, 599), BLACK);
  int w = 0, h = 0;
  SDL_GetWindowSize(g_kit.window, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);

  fill(0xCC0011);
  EXPECT_EQ(count_not(screen(), 0xCC0011), 0);
}

TEST_F(SdlRender, RefusedScreenModeChangesNothing) {
  fill(0x123456);
  const int refused[][2] = {{0, 480}, {640, 0}, {-1, -1}, {INT_MAX, 480}, {640, 1000000}};
  for (const auto& size : refused) {
    SCOPED_TRACE(::testing::Message() << size[0] << " x " << size[1]);
    EXPECT_NE(kit_set_screen_mode(size[0], size[1], 32, 60), 0);
    EXPECT_EQ(g_kit.width, 640);
    EXPECT_EQ(g_kit.height, 480);
    EXPECT_EQ(count_not(screen(), 0x123456), 0);
  }
}

TEST_F(SdlRender, AlphaBlendMixesBoxesPixelsAndFills) {
  fill(kit_color(200, 100, 0));
  kit_set_blend(BLEND_ALPHA, 127);
  kit_draw_box(0, 0, 10, 10, kit_color(0, 0, 255), true);
  kit_draw_pixel(20, 20, kit_color(0, 0, 255));
  std::vector<uint32_t> pixels = screen();
  // 127/255 of the new colour over 128/255 of the old one.
  for (auto [x, y] : {std::pair{0, 0}, {9, 9}, {20, 20}}) {
    SCOPED_TRACE(::testing::Message() << x << "," << y);
    expect_near_color(at(pixels, x, y), 200 * 128 / 255, 100 * 128 / 255, 255 * 127 / 255);
  }
  EXPECT_EQ(at(pixels, 10, 10), 0xC86400u);

  kit_set_blend(BLEND_ALPHA, 0);  // amount 0: drawing stays invisible
  fill(0xFFFFFF);
  EXPECT_EQ(at(screen(), 300, 300), 0xC86400u);

  kit_set_blend(BLEND_NONE, 0);  // opaque again
  kit_draw_box(0, 0, 10, 10, 0x0000FF, true);
  EXPECT_EQ(at(screen(), 5, 5), 0x0000FFu);
}

// Tiny PNG files made for each test: one with an alpha channel, one without.
class SdlImages : public SdlRender {
 protected:
  void SetUp() override {
    SdlRender::SetUp();
    char pattern[] = "/tmp/qorvel_render_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // 4 x 2: left half see-through (alpha 0, though green), right half opaque green.
    SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
    // 4 x 2 without alpha: left half pure black, right half blue.
    SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(rgba, nullptr);
    ASSERT_NE(rgb, nullptr);
    SDL_Rect left{0, 0, 2, 2}, right{2, 0, 2, 2};
    SDL_FillRect(rgba, &left, SDL_MapRGBA(rgba->format, 0, 255, 0, 0));
    SDL_FillRect(rgba, &right, SDL_MapRGBA(rgba->format, 0, 255, 0, 255));
    SDL_FillRect(rgb, &left, SDL_MapRGB(rgb->format, 0, 0, 0));
    SDL_FillRect(rgb, &right, SDL_MapRGB(rgb->format, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(rgba, (dir + "/alpha.png").c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(rgb, (dir + "/plain.png").c_str()), 0);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(rgb);
    // 2 x 2 with a palette of one colour and no black in it.
    SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 8, SDL_PIXELFORMAT_INDEX8);
    ASSERT_NE(indexed, nullptr);
    SDL_Color yellow{255, 255, 0, 255};
    SDL_SetPaletteColors(indexed->format->palette, &yellow, 0, 1);
    indexed->format->palette->ncolors = 1;
    SDL_FillRect(indexed, nullptr, 0);
    ASSERT_EQ(IMG_SavePNG(indexed, (dir + "/palette.png").c_str()), 0);
    SDL_FreeSurface(indexed);
  }
  void TearDown() override {
    SdlRender::TearDown();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string dir;
};

TEST_F(SdlImages, DrawWithTheirTransparencyAtTheirPosition) {
  int alpha = kit_load_image((dir + "/alpha.png").c_str());
  int plain = kit_load_image((dir + "/plain.png").c_str());
  ASSERT_GE(alpha, 0);
  ASSERT_GE(plain, 0);
  EXPECT_EQ(kit_load_image((dir + "/missing.png").c_str()), -1);

  fill(0xFF0000);
  kit_draw_image(100, 50, alpha, true);
  kit_draw_image(200, 60, plain, true);
  kit_draw_image(-1, 0, 99999, true);  // no such image: nothing
  std::vector<uint32_t> pixels = screen();
  struct Spot {
    int x, y;
    uint32_t color;
  } spots[] = {
      {100, 50, 0xFF0000}, {101, 51, 0xFF0000},  // alpha 0 lets the red through
      {102, 50, 0x00FF00}, {103, 51, 0x00FF00},  // opaque part
      {104, 50, 0xFF0000}, {102, 52, 0xFF0000},  // just past the image
      {200, 60, 0xFF0000}, {201, 61, 0xFF0000},  // black is see-through
      {202, 60, 0x0000FF}, {203, 61, 0x0000FF},
      {99, 50, 0xFF0000},  {204, 60, 0xFF0000},
  };
  for (const Spot& spot : spots) {
    SCOPED_TRACE(::testing::Message() << spot.x << "," << spot.y);
    EXPECT_EQ(at(pixels, spot.x, spot.y), spot.color);
  }
  EXPECT_EQ(count_not(pixels, 0xFF0000), 8);
}

TEST_F(SdlImages, PaletteWithoutBlackStaysOpaque) {
  int image = kit_load_image((dir + "/palette.png").c_str());
  ASSERT_GE(image, 0);
  fill(0xFF0000);
  kit_draw_image(10, 10, image, true);
  std::vector<uint32_t> pixels = screen();
  EXPECT_EQ(at(pixels, 10, 10), 0xFFFF00u);
  EXPECT_EQ(at(pixels, 11, 11), 0xFFFF00u);
}

TEST_F(SdlImages, BlendAppliesToImagesOnTopOfTheirTransparency) {
  int alpha = kit_load_image((dir + "/alpha.png").c_str());
  ASSERT_GE(alpha, 0);
  fill(0xFF0000);
  kit_set_blend(BLEND_ALPHA, 127);
  kit_draw_image(0, 0, alpha, true);
  std::vector<uint32_t> pixels = screen();
  EXPECT_EQ(at(pixels, 0, 0), 0xFF0000u);
  expect_near_color(at(pixels, 2, 0), 255 * 128 / 255, 255 * 127 / 255, 0);
}

class SdlText : public SdlRender {
 protected:
  void SetUp() override {
    SdlRender::SetUp();
    font = kit_create_font(nullptr, 16, 8);
    ASSERT_GT(font, 0);
  }
  void TearDown() override {
    kit_delete_font(font);
    SdlRender::TearDown();
  }
  // The pixels that a text leaves in a 64 x 32 patch of a black screen.
  std::vector<uint32_t> text_patch(const std::string& bytes, KitColor color = 0xFFFFFF) {
    kit_clear_screen();
    kit_draw_text(100, 100, bytes.data(), static_cast<int>(bytes.size()), color, font, 0, 0);
    return patch(100, 100, 64, 32);
  }
  int font = 0;
};

TEST_F(SdlText, DrawsWhiteGlyphsInsideItsBox) {
  kit_draw_text(50, 60, "AB", 2, 0xFFFFFF, font, 0, 0);
  std::vector<uint32_t> pixels = screen();
  int inside = 0, outside = 0, other = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      uint32_t p = at(pixels, x, y);
      if (p == BLACK) continue;
      other += p != 0xFFFFFF;  // solid rendering: no grey edges
      (x >= 50 && x < 50 + 40 && y >= 60 && y < 60 + 24 ? inside : outside)++;
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(other, 0);
}

TEST_F(SdlText, DrawsExactlyTheCountAndInTheColour) {
  std::vector<uint32_t> ab = text_patch("AB");
  kit_clear_screen();
  kit_draw_text(100, 100, "ABCD", 2, 0xFFFFFF, font, 0, 0);
  EXPECT_EQ(patch(100, 100, 64, 32), ab);

  std::vector<uint32_t> red = text_patch("AB", kit_color(255, 0, 0));
  for (size_t i = 0; i < ab.size(); i++)
    ASSERT_EQ(red[i], ab[i] == BLACK ? BLACK : 0xFF0000u) << i;

  kit_clear_screen();
  kit_draw_text(100, 100, "AB", 0, 0xFFFFFF, font, 0, 0);  // nothing to draw
  kit_draw_text(100, 100, "AB", 2, 0xFFFFFF, 12345, 0, 0);  // no such font
  EXPECT_EQ(count_not(screen(), BLACK), 0);
}

TEST_F(SdlText, ShiftJisDrawsRealGlyphs) {
  const std::string a = "\x82\xA0", i = "\x82\xA2";  // two hiragana
  const std::string undefined = "\xF0\x40";            // a private-use code: no glyph in the face
  std::vector<uint32_t> glyph_a = text_patch(a), glyph_i = text_patch(i);
  std::vector<uint32_t> glyph_none = text_patch(undefined);
  EXPECT_GT(count_not(glyph_a, BLACK), 20);
  EXPECT_GT(count_not(glyph_i, BLACK), 20);
  EXPECT_NE(glyph_a, glyph_i);
  EXPECT_NE(glyph_a, glyph_none);
  EXPECT_NE(glyph_i, glyph_none);
  EXPECT_GT(count_not(text_patch(a + i), BLACK), count_not(glyph_a, BLACK));
}

TEST_F(SdlText, BytesThatAreNotShiftJisDrawAsQuestionMarks) {
  std::vector<uint32_t> question = text_patch("A?B");
  EXPECT_EQ(text_patch("A\x80" "B"), question);
  EXPECT_EQ(text_patch("A\xFF" "B"), question);
  // A lead byte at the very end of the count has no second byte.
  EXPECT_EQ(text_patch("A?"), text_patch("A\x82"));
}

TEST_F(SdlText, CacheStaysCorrectPastItsBound) {
  std::vector<uint32_t> first = text_patch("X0");
  char text[16];
  for (int n = 0; n < 10000; n++) {
    int length = std::snprintf(text, sizeof text, "X%d", n);
    kit_draw_text(n % 600, n % 460, text, length, 0xFFFFFF, font, 0, 0);
  }
  EXPECT_EQ(text_patch("X0"), first);
  // A font made again after a delete may reuse the handle: no stale texts.
  kit_delete_font(font);
  font = kit_create_font(nullptr, 16, 0);
  ASSERT_GT(font, 0);
  EXPECT_GT(count_not(text_patch("X0"), BLACK), 0);
}

TEST(SdlConvert, ShiftJisToUtf8) {
  struct Row {
    std::string sjis, utf8;
  } rows[] = {
      {"AB", "AB"},
      {"\x82\xA0\x82\xA2", "\xE3\x81\x82\xE3\x81\x84"},  // two hiragana
      {"\xB1", "\xEF\xBD\xB1"},                          // a half-width katakana
      {"a\x80z", "a?z"},
      {"a\x82", "a?"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sjis);
    char out[64];
    int n = sdl_sjis_to_utf8(row.sjis.data(), static_cast<int>(row.sjis.size()), out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), row.utf8);
    EXPECT_EQ(out[n], 0);
  }
  char tiny[3];
  EXPECT_EQ(sdl_sjis_to_utf8("\x82\xA0", 2, tiny, sizeof tiny), 0);  // does not fit: nothing
  EXPECT_EQ(sdl_sjis_to_utf8("ABCD", 4, tiny, sizeof tiny), 2);
  EXPECT_STREQ(tiny, "AB");
}

TEST(SdlKeys, EveryCodeTheSystemReadsIsMapped) {
  struct Row {
    int scan_code;
    SDL_Scancode sdl;
  } rows[] = {
      {0x01, SDL_SCANCODE_ESCAPE}, {0x0F, SDL_SCANCODE_TAB},    {0x1C, SDL_SCANCODE_RETURN},
      {0x1D, SDL_SCANCODE_LCTRL},  {0x2A, SDL_SCANCODE_LSHIFT}, {0x36, SDL_SCANCODE_RSHIFT},
      {0x39, SDL_SCANCODE_SPACE},  {0x9D, SDL_SCANCODE_RCTRL},  {0xC8, SDL_SCANCODE_UP},
      {0xCB, SDL_SCANCODE_LEFT},   {0xCD, SDL_SCANCODE_RIGHT},  {0xD0, SDL_SCANCODE_DOWN},
      {0x00, SDL_SCANCODE_UNKNOWN}, {0x02, SDL_SCANCODE_UNKNOWN}, {-1, SDL_SCANCODE_UNKNOWN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scan_code);
    EXPECT_EQ(sdl_scancode_of(row.scan_code), row.sdl);
  }
}

TEST_F(SdlRender, NoKeyOrButtonIsDownWithoutInput) {
  for (int code : {0x01, 0x2A, 0xC8, 0x02, 0x1000}) EXPECT_EQ(kit_key_down(code), 0) << code;
  EXPECT_EQ(kit_mouse_buttons(), 0);
}

TEST(SdlScreenFit, FullScreenMapsInProportion) {
  struct Row {
    int outer_w, outer_h, w, h;
    SDL_Rect rect;
  } rows[] = {
      {640, 480, 640, 480, {0, 0, 640, 480}},
      {1920, 1080, 640, 480, {240, 0, 1440, 1080}},
      {1280, 1024, 640, 480, {0, 32, 1280, 960}},
      {1920, 1080, 800, 600, {240, 0, 1440, 1080}},
      {0, 0, 640, 480, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.outer_w << " x " << row.outer_h);
    SDL_Rect rect = sdl_fit_rect(row.outer_w, row.outer_h, row.w, row.h);
    EXPECT_EQ(rect.x, row.rect.x);
    EXPECT_EQ(rect.y, row.rect.y);
    EXPECT_EQ(rect.w, row.rect.w);
    EXPECT_EQ(rect.h, row.rect.h);
  }

  struct Point {
    int ox, oy, x, y;
  } points[] = {
      {240, 0, 0, 0},        {1679, 1079, 639, 479}, {960, 540, 320, 240},
      {0, 500, -107, 222},   {1919, 0, 746, 0},
      // Outside the picture the position goes on past the screen's edges,
      // rounded down: the column left of the picture is -1, not 0.
      {239, -1, -1, -1},     {1680, 1080, 640, 480}, {-50, -50, -129, -23},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(::testing::Message() << p.ox << "," << p.oy);
    int x = -1, y = -1;
    sdl_outer_to_screen(1920, 1080, 640, 480, p.ox, p.oy, &x, &y);
    EXPECT_EQ(x, p.x);
    EXPECT_EQ(y, p.y);
  }
  int x = 0, y = 0;
  sdl_outer_to_screen(0, 0, 640, 480, -7, 9, &x, &y);  // no area, no scale: no division by 0
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, 9);
  // A large screen shown small scales up far past int: the position saturates.
  sdl_outer_to_screen(640, 480, 16384, 12288, INT_MIN, INT_MAX, &x, &y);
  EXPECT_EQ(x, INT_MIN);
  EXPECT_EQ(y, INT_MAX);
}

TEST_F(SdlRender, WindowCloseIsReportedAlsoWhenSeenAtAFlip) {
  EXPECT_EQ(kit_process_messages(), 0);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(kit_flip(), 0);              // the flip drains the queue...
  EXPECT_NE(kit_process_messages(), 0);  // ...and the close is still reported
  EXPECT_NE(kit_process_messages(), 0);
}

TEST_F(SdlRender, FlipKeepsTheBackBuffer) {
  fill(0x00AA00);
  kit_flip();
  kit_flip();
  EXPECT_EQ(count_not(screen(), 0x00AA00), 0);
  EXPECT_EQ(kit_main_window(), static_cast<KitWindow>(g_kit.window));
}

}  // namespace
