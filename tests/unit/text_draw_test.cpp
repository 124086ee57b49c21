// Text drawing through the recording fake: where each line lands, how many
// bytes it hands to the kit, and the screen y it returns.
#include <string>
#include <vector>

#include "commands/command_state.h"
#include "commands/text_draw.h"
#include "core/host.h"
#include "tests/support/test_support.h"

namespace {

using Lines = std::vector<std::string>;

class TextDrawTest : public QorvelTest {
 protected:
  void SetUp() override {
    QorvelTest::SetUp();
    g_font = 4;
  }
  void TearDown() override {
    g_font = 0;
    QorvelTest::TearDown();
  }
};

std::string line(int x, int y, const std::string& bytes) {
  return "draw_text " + std::to_string(x) + "," + std::to_string(y) + ",\"" + bytes + "\"," +
         std::to_string(bytes.size()) + ",0xffffff,4,0,0";
}

TEST_F(TextDrawTest, BreaksLinesAtBackslashNOnCharacterBoundaries) {
  struct Row {
    int32_t x, y, scale;
    const char* text;
    Lines calls;
    int32_t result;
  };
  const Row rows[] = {
      {10, 20, 2, "AB", {line(20, 40, "AB")}, 40},
      {0, 0, 1, "A\\nB", {line(0, 0, "A"), line(0, 18, "B")}, 18},
      {5, 5, 2, "A\\n", {line(10, 10, "A")}, 46},  // no call for the empty last line
      {0, 0, 1, "\\nB", {line(0, 0, ""), line(0, 18, "B")}, 18},
      {0, 0, 1, "A\\n\\nB", {line(0, 0, "A"), line(0, 18, ""), line(0, 36, "B")}, 36},
      {7, 9, 3, "", {}, 27},
      // 0x95 0x5C is one character: its second byte starts no break.
      {0, 0, 1, "\x95\\nB", {line(0, 0, "\x95\\nB")}, 0},
      // A lone backslash, an n alone, and line-end bytes are ordinary.
      {0, 0, 1, "a\\b n\r\n\t", {line(0, 0, "a\\b n\r\n\t")}, 0},
      {0, 0, 1, "\x82\xA0\\nx", {line(0, 0, "\x82\xA0"), line(0, 18, "x")}, 18},
      // A lead byte that stands last goes to the kit alone; nothing past the end.
      {0, 0, 1, "ab\x82", {line(0, 0, "ab\x82")}, 0},
      {3, 4, 0, "A\\nB", {line(0, 0, "A"), line(0, 0, "B")}, 0},
      {3, 4, -1, "A\\nB", {line(-3, -4, "A"), line(-3, -22, "B")}, -22},
      {0, 1073741824, 2, "A\\nB", {line(0, INT32_MIN, "A"), line(0, INT32_MIN + 36, "B")},
       INT32_MIN + 36},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    fake_reset();
    g_commands.scale = row.scale;
    EXPECT_EQ(draw_text_lines(row.x, row.y, row.text), row.result);
    Lines drawn = fake().with_prefix("draw_text");
    EXPECT_EQ(drawn, row.calls);
    EXPECT_EQ(fake().count("color 255,255,255"), static_cast<int>(row.calls.size()));
  }
}

TEST_F(TextDrawTest, NoTextDrawsNothingAndKeepsYUnscaled) {
  g_commands.scale = 2;
  EXPECT_EQ(draw_text_lines(10, 20, nullptr), 20);
  EXPECT_TRUE(fake().calls.empty());
}

}  // namespace
