// The display command D: an operand's value, or else the text unchanged.
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using DisplayTest = QorvelTest;

TEST_F(DisplayTest, ShowsValuesAndTexts) {
  struct Row {
    const char* program;
    std::vector<std::string> boxes;
  };
  // An operand at the start wins even where the rest reads as a word ("Dhello" shows h); a
  // too-long number shows as 2147483647; without an operand the text shows unchanged, printf
  // directives and quotes included.
  const Row rows[] = {
      {"D5;", {"5"}},
      {"D-12abc;", {"-12"}},
      {"D007;", {"7"}},
      {"D12345678901234;", {"2147483647"}},
      {"D-;", {"0"}},
      {"x=42 Dx;", {"42"}},
      {"x=42 Dx is the score;", {"42"}},
      {"h=3 Dhello;", {"3"}},
      {"a5=9 @>5 D@;", {"9"}},
      {"DHello;", {"Hello"}},
      {"DScore: 100%;", {"Score: 100%"}},
      {"D%s%d%n%%;", {"%s%d%n%%"}},
      {"D\"quoted; text\";", {"\"quoted; text\""}},
      {"D 5;", {" 5"}},
      {"D;", {""}},
      {"D\x82\xa0;", {"\x82\xa0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    // Clearing the fake keeps each row's boxes apart from earlier rows.
    fake_reset();
    auto boxes = run(row.program);
    EXPECT_EQ(boxes, row.boxes);
    EXPECT_EQ(state->error, 0);
  }
}

TEST_F(DisplayTest, GivesZeroAsAValue) {
  // D's value in an expression is 0, while it still shows 5.
  auto boxes = run("x=D5;");
  EXPECT_EQ(boxes, std::vector<std::string>{"5"});
  EXPECT_EQ(var('x'), 0);
}

TEST_F(DisplayTest, ShowsTheTextAfterAnOperandError) {
  // The operand's reports come first, then the text x1000 is shown anyway.
  auto boxes = run("Dx1000;D1;");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Mem number [ 1000 ]", "Error(pos=4): 0", "x1000"}));
  EXPECT_EQ(state->error, 1);  // the run ends before 'D1;'
}
