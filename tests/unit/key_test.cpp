// The K command: which key, button or coordinate each two-byte name reads,
// in which order the paired keys are asked, and that every other text gives
// 0 without asking the kit anything.
#include <set>
#include <string>
#include <vector>

#include "core/host.h"
#include "tests/support/test_support.h"

namespace {

struct KeyRow {
  const char* name;                 // the argument text after K
  std::set<int> keys;               // scan codes held
  int buttons;                      // mouse button bits
  int32_t expected;
  std::vector<std::string> asked;   // the key and mouse calls, in order
};

class KeyTest : public QorvelTest {
 protected:
  // Runs 'u=K<name>;' as cleaned text and returns the input calls it made.
  std::vector<std::string> run_key(const std::string& name) {
    set_var('u', 0, -7);
    set_program("u=K" + name + ";");
    run_statements(state);
    std::vector<std::string> asked;
    for (const std::string& call : fake().calls)
      if (call.rfind("key_down", 0) == 0 || call.rfind("mouse", 0) == 0) asked.push_back(call);
    return asked;
  }
};

TEST_F(KeyTest, NamesReadTheirKeysAndButtons) {
  const KeyRow rows[] = {
      {"UP", {0xC8}, 0, 1, {"key_down 0xC8"}},
      {"UP", {}, 0, 0, {"key_down 0xC8"}},
      {"UPPER", {0xC8}, 0, 1, {"key_down 0xC8"}},  // only two bytes count
      {"DW", {0xD0}, 0, 1, {"key_down 0xD0"}},
      {"LF", {0xCB}, 0, 1, {"key_down 0xCB"}},
      {"RT", {0xCD}, 0, 1, {"key_down 0xCD"}},
      {"RT", {0xCB}, 0, 0, {"key_down 0xCD"}},
      {"Sp", {0x39}, 0, 1, {"key_down 0x39"}},
      {"En", {0x1C}, 0, 1, {"key_down 0x1C"}},
      {"Es", {0x01}, 0, 1, {"key_down 0x01"}},
      {"Ta", {0x0F}, 0, 1, {"key_down 0x0F"}},
      // Shift and Control: the right key is asked only while the left one is up.
      {"Sh", {0x2A}, 0, 1, {"key_down 0x2A"}},
      {"Sh", {0x36}, 0, 1, {"key_down 0x2A", "key_down 0x36"}},
      {"Sh", {0x2A, 0x36}, 0, 1, {"key_down 0x2A"}},
      {"Sh", {}, 0, 0, {"key_down 0x2A", "key_down 0x36"}},
      {"Ct", {0x1D}, 0, 1, {"key_down 0x1D"}},
      {"Ct", {0x9D}, 0, 1, {"key_down 0x1D", "key_down 0x9D"}},
      {"Ct", {}, 0, 0, {"key_down 0x1D", "key_down 0x9D"}},
      // Mouse buttons give 0 or 1 from their own bit, never the raw bits.
      {"ML", {}, 1, 1, {"mouse_buttons"}},
      {"ML", {}, 2, 0, {"mouse_buttons"}},
      {"ML", {}, 0xFF, 1, {"mouse_buttons"}},
      {"MR", {}, 2, 1, {"mouse_buttons"}},
      {"MR", {}, 1, 0, {"mouse_buttons"}},
      {"MR", {}, 0xFF, 1, {"mouse_buttons"}},
      // Case-sensitive, at least two bytes, known pairs only: nothing is asked.
      {"Up", {0xC8}, 0, 0, {}},
      {"SP", {0x39}, 0, 0, {}},
      {"sp", {0x39}, 0, 0, {}},
      {"CT", {0x1D}, 0, 0, {}},
      {"U", {0xC8}, 0, 0, {}},
      {"M", {}, 3, 0, {}},
      {"", {}, 0, 0, {}},
      {"MZ", {}, 3, 0, {}},
      {"Sx", {0x39, 0x2A}, 0, 0, {}},
      {"Ex", {0x1C, 0x01}, 0, 0, {}},
      {"XY", {}, 0, 0, {}},
      {"\x82\xA0", {}, 0, 0, {}},
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(std::string("K") + row.name);
    fake_reset();
    fake().keys_down = row.keys;
    fake().mouse_buttons = row.buttons;
    std::vector<std::string> asked = run_key(row.name);
    EXPECT_EQ(var('u'), row.expected);
    EXPECT_EQ(asked, row.asked);
    EXPECT_TRUE(fake().boxes.empty());
    EXPECT_EQ(state->error, 0);
  }
}

TEST_F(KeyTest, MouseCoordinatesAreWindowPixels) {
  struct Row {
    const char* name;
    int32_t expected;
  };
  const Row rows[] = {{"MX", 633}, {"MY", -12}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake_reset();
    fake().mouse_x = 633;
    fake().mouse_y = -12;
    EXPECT_EQ(run_key(row.name), std::vector<std::string>{"mouse_position"});
    EXPECT_EQ(var('u'), row.expected);
  }
}

TEST_F(KeyTest, AsAStatementItReadsAndChangesNothing) {
  fake().keys_down = {0xC8};
  set_program("KUP;KMX;a=3;");
  run_statements(state);
  EXPECT_EQ(var('a'), 3);
  EXPECT_EQ(fake().count("key_down 0xC8"), 1);
  EXPECT_EQ(fake().count("mouse_position"), 1);
  EXPECT_TRUE(fake().boxes.empty());
  EXPECT_EQ(state->error, 0);
}

}  // namespace
