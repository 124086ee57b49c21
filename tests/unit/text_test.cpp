// The T command: table loads and their messages, the string buffer's
// content and the results of TB, TBI and TBS, drawing with TG and TBG, and
// the syntax errors with their exact texts.
#include <unistd.h>

#include "commands/command_state.h"
#include "commands/string_buffer.h"
#include "commands/text_draw.h"
#include "commands/text_table.h"
#include "tests/support/test_support.h"

namespace {

class TextTest : public QorvelTest {
 protected:
  void SetUp() override {
    QorvelTest::SetUp();
    // Table 1: a line with two placeholders, an empty CR LF line, a line
    // with one placeholder, a plain line.
    write_file("dt/t1.dat", "Score: $ of $\r\n\r\n[$]\r\nend\r\n");
    // Table 2: a '$' that is the second byte of a two-byte character before
    // a real one, a line with a drawn break, a last line ending in a lead byte.
    write_file("dt/t2.dat", "\x81$$\nA\\nB\nab\x81");
  }
  std::string buffer() const { return g_commands.string_buffer.text(); }

  // Runs program from an empty table and buffer; it must show nothing and set
  // no error.
  void run_clean(const char* program) {
    fake_reset();
    reset_commands();
    EXPECT_TRUE(run(program).empty());
    EXPECT_EQ(state->error, 0);
  }

  // The draw_text calls as "x,y,"text",count", without colour and font.
  std::vector<std::string> drawn() const {
    std::vector<std::string> out;
    for (const std::string& call : fake().with_prefix("draw_text ")) {
      std::string rest = call.substr(10);
      out.push_back(rest.substr(0, rest.rfind(",0x")));
    }
    return out;
  }
};

TEST_F(TextTest, LoadsTablesAndCountsTheirLines) {
  EXPECT_TRUE(run("n=TL1;").empty());
  EXPECT_EQ(var('n'), 4);
  EXPECT_EQ(state->error, 0);

  struct Row {
    const char* program;
    std::string box;
  };
  const Row rows[] = {
      {"n=9;n=TL100;", "Error: Text File No Over = 100"},
      {"n=9;n=TL-1;", "Error: Text File No Over = -1"},
      {"n=9;n=TL5;", "Error: Text Open = 5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    fake_reset();
    EXPECT_EQ(run(row.program), std::vector<std::string>{row.box});
    EXPECT_EQ(state->error, 1);
    EXPECT_EQ(var('n'), 0);
    EXPECT_EQ(g_commands.text_table.count, 4);  // table 1 stays
  }
}

TEST_F(TextTest, FillsTheStringBuffer) {
  struct Row {
    const char* program;
    std::string buffer;
    int32_t a, b, c, d;  // the results the program stored
  };
  const Row rows[] = {
      {"TL1;a=TB0;b=TBI120;c=TBI-5;d=TBI1;", "Score: 120 of -5", 13, 3, 2, 0},
      {"a=TB0;", " ", 1, 0, 0, 0},  // before any load every line is one blank
      {"TL1;a=TB7;b=TB-1;", " ", 1, 1, 0, 0},
      {"TL1;a=TB1;", "", 0, 0, 0, 0},
      // An inserted line's '$' is the next one filled.
      {"TL1;TB0;a=TBS2;b=TBI7;x=3;c=TBSx;", "Score: [7] of end", 3, 1, 3, 0},
      {"TL1;TB0;a=TBS1;", "Score:  of $", 0, 0, 0, 0},
      {"TL1;TB3;a=TBI5;b=TBS0;", "end", 0, 0, 0, 0},
      {"TL1;TB0;x=42;a=TBIx;b=TBI-2147483648;", "Score: 42 of -2147483648", 2, 11, 0, 0},
      {"TL1;TB0;a=TBS9;", "Score:   of $", 1, 0, 0, 0},
      // A '$' in a two-byte character is no placeholder; a lead byte at the
      // end hides nothing.
      {"TL2;TB0;a=TBI9;TB2;b=TBI9;", "ab\x81", 1, 0, 0, 0},
      {"TL2;TB0;TBI9;", "\x81$9", 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    run_clean(row.program);
    EXPECT_EQ(buffer(), row.buffer);
    EXPECT_EQ(var('a'), row.a);
    EXPECT_EQ(var('b'), row.b);
    EXPECT_EQ(var('c'), row.c);
    EXPECT_EQ(var('d'), row.d);
  }
}

TEST_F(TextTest, LoadAndCopyGiveZeroOnceTheErrorFlagIsSet) {
  // '@(x(5' reports twice and still yields the number 5 (or 1).
  run("a=9;a=TL@(x(1;");
  EXPECT_EQ(state->error, 1);
  EXPECT_EQ(var('a'), 0);
  EXPECT_EQ(g_commands.text_table.count, 4);

  fake_reset();
  run("TL1;a=9;a=TB@(x(3;");
  EXPECT_EQ(state->error, 1);
  EXPECT_EQ(var('a'), 0);
  EXPECT_EQ(buffer(), "end");
}

TEST_F(TextTest, DrawsTableLinesAndTheBuffer) {
  struct Row {
    const char* program;
    std::vector<std::string> drawn;
    int32_t a;
  };
  const Row rows[] = {
      {"a=TG0,10,10;", {"10,10,\" \",1"}, 10},
      {"TL1;x=5;y=6;a=TG3,x,y;", {"5,6,\"end\",3"}, 6},
      {"TL1;x=5;y=6;TG12,x,y;", {"5,6,\" \",1"}, 0},
      // The byte behind the line operand is passed over whatever it is.
      {"TL1;TG3x7,8;", {"7,8,\"end\",3"}, 0},
      {"TL2;a=TG1,0,0;", {"0,0,\"A\",1", "0,18,\"B\",1"}, 18},
      {"a=TBG10,20;", {}, 20},
      {"TL2;TB1;a=TBG1,2;", {"1,2,\"A\",1", "1,20,\"B\",1"}, 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    run_clean(row.program);
    EXPECT_EQ(drawn(), row.drawn);
    EXPECT_EQ(var('a'), row.a);
  }
}

TEST_F(TextTest, ReportsSyntaxErrorsAndShowsOtherTexts) {
  struct Row {
    const char* program;
    std::string box;
    int error;
  };
  const Row rows[] = {
      {"T;", "Error(pos=0): T;", 1},
      {"TX;", "Error(pos=0): TX;", 1},
      {"TB;", "Error(pos=0): TB;", 1},
      {"TBX5;", "Error(pos=1): BX5;", 1},
      {"TBI;", "Error(pos=0): TBI;", 1},
      {"TBS;", "Error(pos=0): TBS;", 1},
      {"TBG;", "Error(pos=0): TBG;", 1},
      {"TBG10;", "Error(pos=2): G10;", 1},
      {"TG3;", "Error(pos=0): TG3;", 1},
      {"TG3,x;", "Error(pos=2): 3,x;", 1},
      {"TL;", "Error(pos=0): TL;", 1},
      {"a=1;TBI;", "Error(pos=4): TBI;", 1},
      {"TX5;", "5", 0},
      {"TX5%d;", "5%d", 0},
      {"TCx,y;", "x,y", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    fake_reset();
    clear_string_buffer();
    assign_string_buffer("keep $");
    EXPECT_EQ(run(row.program), std::vector<std::string>{row.box});
    EXPECT_EQ(state->error, row.error);
    EXPECT_EQ(buffer(), "keep $");
    EXPECT_EQ(fake().count("draw_text"), 0);
  }
}

TEST_F(TextTest, ATableTooLargeToHoldEndsTheRunWithAMessage) {
  write_file("dt/t8.dat", "");
  ASSERT_EQ(truncate((dir + "dt/t8.dat").c_str(), 3LL << 30), 0);  // sparse: nothing on disk
  EXPECT_EQ(run("TL1;a=9;a=TL8;"), std::vector<std::string>{"Error: Out of memory"});
  EXPECT_EQ(state->error, 1);
  EXPECT_EQ(var('a'), 0);
  EXPECT_EQ(g_commands.text_table.count, 4);  // table 1 stays
}

TEST_F(TextTest, ReplaceFirstDollarMovesTheTail) {
  ASSERT_TRUE(assign_string_buffer("$-$"));
  std::string longer(1000, 'z');
  EXPECT_EQ(replace_first_dollar(longer.c_str()), 1000);
  EXPECT_EQ(replace_first_dollar(""), 0);
  EXPECT_EQ(buffer(), longer + "-");
  EXPECT_EQ(g_commands.string_buffer.length, 1001);
  EXPECT_EQ(replace_first_dollar("x"), 0);
}

}  // namespace
