// The byte rule, the three scans, the argument copy and the path split.
#include <string>

#include "core/messages.h"
#include "tests/support/test_support.h"

using StateTest = QorvelTest;

TEST(CharWidth, OneAndTwoByteCharacters) {
  for (int b = 0; b < 256; b++) {
    bool single = b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E) ||
                  (b >= 0xA1 && b <= 0xDF);
    EXPECT_EQ(char_width(static_cast<uint8_t>(b)), single ? 1 : 2) << b;
  }
}

TEST_F(StateTest, Scans) {
  struct Row {
    std::string text;
    char kind;  // 'p': skip_past(';'), 'b': skip_block
    bool found;
    int32_t pos;
  } rows[] = {
      {"ab\"c;d\";e", 'p', true, 8},       // a ';' inside a string does not count
      {"\"x\"\"y;\";", 'p', true, 6},      // a quote right after a string is an ordinary byte
      {"abc", 'p', false, 3},
      {"\"ab;", 'p', false, 4},             // an unclosed string ends the search
      {"\x82\xA0]", 'b', true, 3},          // a ']' right after a two-byte character
      {"a[b]c]d", 'b', true, 6},            // the inner block is passed over
      {"\"]\"]", 'b', true, 4},             // a bracket inside a string does not count
      {"a[b]c", 'b', false, 5},
      {"\x82]", 'b', false, 2},             // ']' as a second byte is not seen
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    set_program(r.text);
    bool found = r.kind == 'p' ? state->skip_past(';') : state->skip_block();
    EXPECT_EQ(found, r.found);
    EXPECT_EQ(state->pos, r.pos);
  }
}

TEST_F(StateTest, SkipStringStopsAtTheEnd) {
  set_program("ab\"c");
  EXPECT_TRUE(state->skip_string());
  EXPECT_EQ(state->pos, 3);
  EXPECT_FALSE(state->skip_string());
  EXPECT_EQ(state->pos, 4);
}

TEST(CopyArgs, CopiesUpToTheEndOutsideQuotes) {
  struct Row {
    std::string source, copied;
    int32_t consumed;
  } rows[] = {
      {"T10,20;x=1;", "T10,20", 7},
      {"\";\";", "\";\"", 4},
      {"", "", 0},
      {"x", "x", 1},
      {"\x82;;", "\x82;", 3},          // a ';' that is a second byte is copied
      {"a\x82", "a\x82", 2},           // a lead byte before the end is copied alone
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.source);
    char out[ARG_TEXT_ROOM];
    EXPECT_EQ(copy_args(out, r.source.c_str(), ';'), r.consumed);
    EXPECT_EQ(std::string(out), r.copied);
  }
}

TEST(CopyArgs, StopsAtTheLimit) {
  char out[ARG_TEXT_ROOM];
  std::string longer(2000, 'a');
  EXPECT_EQ(copy_args(out, longer.c_str(), ';'), 1023);
  EXPECT_EQ(std::string(out), std::string(1023, 'a'));
  std::string lead = std::string(1022, 'a') + "\x82\xA0" + std::string(100, 'b');
  EXPECT_EQ(copy_args(out, lead.c_str(), ';'), 1024);
  EXPECT_EQ(std::string(out), lead.substr(0, 1024));
}

// Paths are file system names (UTF-8 here), so every '/' and '\' byte
// separates, also after a character whose bytes look like Shift-JIS lead bytes.
TEST(SplitFolderAndName, FindsTheLastSeparator) {
  struct Row {
    const char* path;
    int32_t folder;
  } rows[] = {
      {"Tolvane.txt", 0},
      {"dt\\prog.txt", 3},
      {"C:/games/a.txt", 9},
      {"/", 1},
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/prog.txt", 10},  // "テスト/": ト ends in 0x88
      {"/home/\xE3\x81\x82/qorvel", 10},                     // "あ/": 0x82 before the '/'
      {"cafe\xCC\x81/prog.txt", 7},                           // e and a combining accent
      {"dir\\\x95\\a", 6},  // not a UTF-8 name; the 0x5C is a separator all the same
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(split_folder_and_name(r.path), r.folder);
  }
}

TEST_F(StateTest, ResetKeepsTheCommandTable) {
  set_program("x=1");
  state->mem[5] = 3;
  state->labels[2] = 9;
  state->depth = 4;
  state->error = 1;
  CommandHandler d = state->handlers['D' - 'A'];
  state->reset_state();
  EXPECT_EQ(state->mem[5], 0);
  EXPECT_EQ(state->labels[2], 0);
  EXPECT_EQ(state->depth, 0);
  EXPECT_EQ(state->error, 0);
  EXPECT_EQ(state->program[0], 0);
  EXPECT_EQ(state->handlers['D' - 'A'], d);
  EXPECT_EQ(state->handlers['A' - 'A'], &cmd_unknown);
}

TEST_F(StateTest, SyntaxErrorExcerpts) {
  struct Row {
    std::string text;
    int32_t position;
    std::string box;
  } rows[] = {
      {"abcdefghijklmnopqrstuvwxyz", 2, "Error(pos=2): cdefghijklmnopqr"},
      {"abcdef", -3, "Error(pos=0): abcdef"},
      {"abcdef", 4, "Error(pos=4): ef"},
      {"abcdef", 6, "Error(pos=6): "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    fake_reset();
    set_program(r.text);
    report_syntax_error(state, r.position);
    ASSERT_EQ(fake().boxes.size(), 1u);
    EXPECT_EQ(fake().boxes[0], r.box);
    EXPECT_EQ(state->error, 1);
  }
}

TEST_F(StateTest, LongMessagesAreCut) {
  std::string text(3000, 'm');
  show_message("%s", text.c_str());
  ASSERT_EQ(fake().boxes.size(), 1u);
  EXPECT_EQ(fake().boxes[0], std::string(MESSAGE_ROOM - 1, 'm'));
  EXPECT_EQ(fake().count("message_box Qorvel Language|0"), 1);
}
