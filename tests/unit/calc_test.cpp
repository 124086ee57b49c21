// The calculator command C: CH, CL with its direction codes, CR, C_ and the
// answer to an unknown sub-letter. CC is covered with the evaluator.
#include <string>
#include <vector>

#include "commands/calc.h"
#include "commands/command_state.h"
#include "tests/support/test_support.h"

using CalcTest = QorvelTest;

TEST_F(CalcTest, HitTest) {
  struct Row {
    const char* args;
    int32_t result;
  };
  const Row rows[] = {
      {"0,0,0,0,10,10", 1},   {"9,9,0,0,10,10", 1},  {"10,5,0,0,10,10", 0},
      {"5,10,0,0,10,10", 0},  {"-1,5,0,0,10,10", 0}, {"5,-1,0,0,10,10", 0},
      {"5,5,0,0,0,10", 0},    {"1,2,0,0,5,5,7", 1},  {"-5,-5,-10,-10,6,6", 1},
      // the right edge wraps: 2147483647 + 1 is below every px
      {"5,5,2147483647,0,1,10", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    fake_reset();
    auto boxes = run(std::string("d=9 d=CH") + row.args + ";");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(var('d'), row.result);
  }
}

TEST_F(CalcTest, LineStep) {
  struct Row {
    const char* args;
    int32_t x, y, code;
  };
  const Row rows[] = {
      {"0,0,10,0,3", 3, 0, 2},     {"0,10,0,0,3", 0, 7, 0},     {"0,0,10,10,3", 3, 3, 3},
      {"0,0,10,-10,3", 3, -3, 1},  {"0,0,-10,10,3", -3, 3, 5},  {"0,0,-10,-10,3", -3, -3, 7},
      {"0,0,7,3,4", 4, 1, 2},      {"0,0,3,-7,4", 1, -4, 0},    {"0,0,-3,7,2", 0, 2, 4},
      {"0,0,1,0,5", 5, 0, 2},      {"5,5,5,5,2", 5, 7, 4},      {"0,0,-10,0,3", -3, 0, 6},
      {"0,0,10,0,-3", -3, 0, 2},   {"0,0,0,-10,3", 0, -3, 0},
      // offsets and speeds at the 32-bit limits wrap instead of overflowing
      // (the direction is taken from the unwrapped single-precision offsets)
      {"0,0,-2147483648,0,1", 0, 1, 6},  // |dx| of -2147483648 loses to every |dy|
      {"0,0,-2147483647,-2147483648,-2147483648", -2147483647 - 1, 0, 7},
      {"2147483647,0,-2147483647,1,5", -2147483644, 2, 6},  // dx wraps to 2
      {"0,0,1,-1,-2147483648", -2147483647 - 1, -2147483647 - 1, 1},  // -2147483648 / -1
      {"0,0,0,-2147483648,3", 0, -3, 0},  // |dy| loses even to a dx of 0: no division by 0
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    fake_reset();
    auto boxes = run(std::string("x=99 y=99 d=CL") + row.args + ";");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(var('x'), row.x);
    EXPECT_EQ(var('y'), row.y);
    EXPECT_EQ(var('d'), row.code);
  }
}

TEST_F(CalcTest, LineStepReadsItsOperandsBeforeItMoves) {
  run("d=CLx,y,100,50,2;");
  EXPECT_EQ(var('x'), 2);
  EXPECT_EQ(var('y'), 1);
  EXPECT_EQ(var('d'), 2);
  fake_reset();
  run("d=CLx,y,100,50,2; d=CLx,y,100,50,2;");
  EXPECT_EQ(var('x'), 4);
  EXPECT_EQ(var('y'), 2);
}

TEST_F(CalcTest, DirectionCodesOnAxesAndDiagonals) {
  struct Row {
    int32_t dx, dy, code;
  };
  const Row rows[] = {
      {0, -1, 0},   {1, -1, 1},     {1, 0, 2},   {1, 1, 3},    {0, 1, 4},   {-1, 1, 5},
      {-1, 0, 6},   {-1, -1, 7},    {0, 0, 4},   {500, -500, 1}, {-77, 77, 5},
      // just either side of a diagonal
      {100, -99, 1}, {99, -100, 0}, {100, 99, 2}, {99, 100, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dx << "," << row.dy);
    EXPECT_EQ(direction_code(10, 20, 10 + row.dx, 20 + row.dy), row.code);
  }
  // Coordinates beyond 2^24 that differ by less than a single-precision step
  // give no offset at all.
  EXPECT_EQ(direction_code(16777217, 0, 16777216, 0), 4);
}

TEST_F(CalcTest, RandomNumbersFollowTheGeneratorFromTheClock) {
  // Low 32 bits of the clock: 2^32 + 1000000 seeds as 1000000 does.
  fake().time_seconds = 4294967296LL + 1000000;
  auto boxes = run("a=CR;b=CRabc;c=CR;d=CR;e=CR;");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ((std::vector<int32_t>{var('a'), var('b'), var('c'), var('d'), var('e')}),
            (std::vector<int32_t>{21585, 18586, 29373, 4301, 3304}));
  // Seeded once: a later clock does not reseed.
  fake_reset();
  fake().time_seconds = 1000000;
  run("a=CR;");
  EXPECT_NE(var('a'), 21585);
  EXPECT_EQ(g_commands.rand_seeded, 1);
}

TEST_F(CalcTest, RandomStateWrapsAt32Bits) {
  fake().time_seconds = -1;  // the state starts at 0xFFFFFFFF
  run("a=CR;");
  EXPECT_EQ(var('a'), 35);
}

TEST_F(CalcTest, Hundredths) {
  struct Row {
    const char* args;
    int32_t result;
  };
  const int32_t LOWEST = -2147483647 - 1;
  const Row rows[] = {
      {"C0", 100},     {"S157", 99},       {"C314", -99},     {"Q200", 141},
      {"Q10000", 1000}, {"T100", 155},     {"S-157", -99},    {"Cn", 100},
      {"Q-1", LOWEST}, {"Q2147483647", 463409},
      // tan close to an odd quarter turn: 2.9e9 hundredths, out of range
      {"T26705894", LOWEST}, {"Z5", 0}, {"c5", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    fake_reset();
    auto boxes = run(std::string("d=9 d=C_") + row.args + ";");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(state->error, 0);
    EXPECT_EQ(var('d'), row.result);
  }
}

TEST_F(CalcTest, RejectedArguments) {
  struct Row {
    const char* program;
    std::vector<std::string> boxes;
  };
  // The program text is cleaned first: "x=7 y=8 " loses its blanks, so the
  // C statement ends at the same byte as in "x=7y=8d=C...;".
  const Row rows[] = {
      {"x=7 y=8 d=CH1,2,3,4,5;", {"Error(pos=16): 4,5;d=5;"}},
      {"x=7 y=8 d=CL1,2,3,4;", {"Error(pos=14): 3,4;d=5;"}},
      // the variable parser counts within the text after the sub-letter
      {"x=7 y=8 d=CL1,2,3,x1000,5;",
       {"Error: Mem number [ 1000 ]", "Error(pos=10): 0,5", "Error(pos=20): 0,5;d=5;"}},
      {"x=7 y=8 d=C_Z,;", {"Error(pos=9): _Z,;d=5;"}},
      {"x=7 y=8 d=C_C;", {"Error(pos=8): C_C;d=5;"}},
      {"x=7 y=8 d=C_;", {"Error(pos=7): =C_;d=5;"}},
      {"x=7 y=8 d=Cc1+1;", {"Non code (pos=10): 1+1;d=5;"}},
      {"x=7 y=8 d=C;", {"Non code (pos=6): d=C;d=5;"}},
      {"C;", {"Non code (pos=0): C;d=5;"}},
      {"x=7 y=8 d=C\x82\xa0;", {"Non code (pos=8): C\x82\xa0;d=5;"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    fake_reset();
    auto boxes = run(std::string(row.program) + "d=5;");
    EXPECT_EQ(boxes, row.boxes);
    EXPECT_EQ(state->error, 1);
    EXPECT_EQ(var('d'), 0);
    if (std::string(row.program) != "C;") {
      EXPECT_EQ(var('x'), 7);
      EXPECT_EQ(var('y'), 8);
    }
  }
}
