// The text font as the system makes it (default face, size 16, thickness 8),
// drawn by the real SDL2 layer headless: bold glyphs that stay legible, the
// 8 and 16 pixel cells that programs lay text out by, and glyphs that stand
// just below the text's y, whatever room the face keeps above them.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/render/software_kit.h"

namespace {

constexpr int X = 100, Y = 100;  // where the texts are drawn
constexpr int W = 64, H = 40;    // the patch that holds them

class SdlFont : public SoftwareKit {
 protected:
  void SetUp() override {
    SoftwareKit::SetUp();
    font = kit_create_font(nullptr, 16, 8);
    ASSERT_GT(font, 0);
  }
  void TearDown() override {
    kit_delete_font(font);
    SoftwareKit::TearDown();
  }

  // Draws the texts, each at its x offset from X, on a black screen and
  // returns the ink of the W x H patch from (X, Y - 8): true where drawn.
  std::vector<bool> ink(std::initializer_list<std::pair<int, std::string>> texts) {
    kit_clear_screen();
    for (const auto& [dx, text] : texts)
      kit_draw_text(X + dx, Y, text.data(), static_cast<int>(text.size()), 0xFFFFFF, font, 0, 0);
    std::vector<uint32_t> pixels(static_cast<size_t>(g_kit.width * g_kit.height));
    EXPECT_TRUE(sdl_read_back_buffer(pixels.data(), static_cast<int>(pixels.size())));
    std::vector<bool> out;
    for (int row = Y - 8; row < Y - 8 + H; row++)
      for (int col = X; col < X + W; col++)
        out.push_back(pixels[static_cast<size_t>(row * g_kit.width + col)] != 0);
    return out;
  }
  static bool at(const std::vector<bool>& patch, int col, int row) {  // from (X, Y)
    return patch[static_cast<size_t>((row + 8) * W + col)];
  }

  int font = 0;
};

// Separate runs of ink in the row, between columns from and to (excluded).
int runs(const std::vector<bool>& patch, int row, int from, int to) {
  int count = 0;
  for (int col = from; col < to; col++)
    count += patch[static_cast<size_t>((row + 8) * W + col)] &&
             (col == from || !patch[static_cast<size_t>((row + 8) * W + col - 1)]);
  return count;
}

TEST_F(SdlFont, BoldGlyphsKeepTheirCounters) {
  std::vector<bool> text = ink({{0, "MWmw"}});
  int left = W, right = -1, top = H, bottom = -8 - 1, inked = 0;
  for (int row = -8; row < H - 8; row++)
    for (int col = 0; col < W; col++)
      if (at(text, col, row)) {
        inked++;
        left = std::min(left, col);
        right = std::max(right, col);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
  ASSERT_GT(inked, 0);
  int box = (right - left + 1) * (bottom - top + 1);
  EXPECT_LT(inked * 3, box * 2) << inked << " of " << box << " pixels inked";

  // 'm' stands in the third cell, columns 16..23: a row through the middle of
  // its x-height crosses its three stems.
  int m_top = H, m_bottom = -9;
  for (int row = -8; row < H - 8; row++)
    for (int col = 16; col < 24; col++)
      if (at(text, col, row)) {
        m_top = std::min(m_top, row);
        m_bottom = std::max(m_bottom, row);
      }
  ASSERT_LE(m_top, m_bottom);
  int middle = (m_top + m_bottom + 1) / 2;
  EXPECT_EQ(runs(text, middle, 16, 24), 3) << "row " << middle;
}

TEST_F(SdlFont, HalfWidthCellsAreEightPixelsAndFullWidthSixteen) {
  const std::string a = "\x82\xA0";  // a full-width hiragana
  struct Row {
    std::string together;
    std::pair<int, std::string> first, second;
  } rows[] = {
      {"MW", {0, "M"}, {8, "W"}},
      {"mw", {0, "m"}, {8, "w"}},
      {a + a, {0, a}, {16, a}},
      {"M" + a, {0, "M"}, {8, a}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.together);
    EXPECT_EQ(ink({{0, row.together}}), ink({row.first, row.second}));
  }
}

TEST_F(SdlFont, GlyphsStandJustBelowTheirY) {
  // Capitals, small letters without descenders and full-width characters
  // (whose em square reaches one row past the 16 below y, in any face).
  for (const std::string text : {"MWH", "mwx", "\x82\xA0\x8A\xBF"}) {
    SCOPED_TRACE(text);
    std::vector<bool> patch = ink({{0, text}});
    int outside = 0, inside = 0;
    for (int row = -8; row < H - 8; row++)
      for (int col = 0; col < W; col++) {
        if (!at(patch, col, row)) continue;
        (row >= 0 && row <= 16 ? inside : outside)++;
      }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
  }
}

}  // namespace
