// The expression evaluator, driven through 'z=CC...;' programs.
#include <string>

#include "commands/expr.h"
#include "tests/support/test_support.h"

using ExprTest = QorvelTest;

TEST_F(ExprTest, Values) {
  struct Row {
    const char* expression;
    int32_t value;
  };
  const Row rows[] = {
      // precedence, associativity and groups
      {"1+2*3", 7}, {"(1+2)*3", 9}, {"((2))", 2}, {"2*(3+4", 14}, {"8-3-2", 3}, {"7/2*2", 6},
      {"2*(3+(4-1))*2", 24},
      // truncation, zero divisors and the one quotient that overflows
      {"-7/2", -3}, {"-7%2", -1}, {"7%k", 1}, {"7%0", 0}, {"7/0", 0},
      {"-2147483648/n", -2147483647 - 1}, {"-2147483648%n", 0}, {"m/n", -2147483647 - 1},
      {"m%n", 0}, {"m*n", -2147483647 - 1},
      // wrapping
      {"2147483647+1", -2147483647 - 1}, {"65536*65536", 0}, {"-2147483648-1", 2147483647},
      // comparisons, equality, and '&&' with '||' on one level, left to right
      {"2<3<1", 0}, {"1<2==1", 1}, {"3<=3", 1}, {"4>=5", 0}, {"5>4", 1}, {"2!=2", 0},
      {"1||0&&0", 0}, {"0&&0||1", 1}, {"2&&n", 1},
      // blanks
      {"1 + 2", 3}, {" 1+2 ", 3},
      // the sign: '-' opens a literal only before the first token
      {"-5", -5}, {"-x", 0}, {"5*-3", 0}, {"(-3)", 0}, {"2*(-3)", 0}, {"1+(-3)", 1}, {"0-3", -3},
      // a close without its open, empty and stray groups
      {"1+2)*5", 3}, {")5", 0}, {"()", 0},
      // trailing and leading operators
      {"5+", 5}, {"5*", 0}, {"1+1+", 2}, {"2*3+", 6}, {"*2", 0}, {"(*2", 0},
      // values side by side: the first counts
      {"2 3", 2}, {"2(3)", 2},
      // operands: variables, indexed cells, memory
      {"x+y3", 15}, {"x(y3)+1", 5}, {"@(2*2", 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expression);
    fake_reset();
    // k = -2, n = -1, m = -2147483648, x = 10, y3 = 5, x5 = 5 (x(y3)), a5 = 6 (the
    // memory pointer stands at a3)
    auto boxes = run(std::string("k=-2 n=-1 m=-2147483648 x=10 y3=5 x5=5 a5=6 @>3 z=CC") +
                     row.expression + ";");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(state->error, 0);
    EXPECT_EQ(var('z'), row.value);
  }
}

TEST_F(ExprTest, FailuresReportAtTheStatementAndGiveZero) {
  struct Row {
    const char* program;
    std::vector<std::string> boxes;
  };
  const Row rows[] = {
      {"z=CC1=2;", {"Error(pos=4): 1=2;z=7;"}},
      {"z=CC1&2;", {"Error(pos=4): 1&2;z=7;"}},
      {"z=CC1|2;", {"Error(pos=4): 1|2;z=7;"}},
      {"z=CC!1;", {"Error(pos=3): C!1;z=7;"}},
      {"z=CC+5;", {"Error(pos=3): C+5;z=7;"}},
      {"z=CC1+$;", {"Error(pos=4): 1+$;z=7;"}},
      {"z=CC1,2;", {"Error(pos=4): 1,2;z=7;"}},
      {"z=CC2*A;", {"Error(pos=4): 2*A;z=7;"}},
      // the operand parser reports within the rest of the expression first
      {"z=CCx1000;", {"Error: Mem number [ 1000 ]", "Error(pos=4): 0", "Error(pos=6): 000;z=7;"}},
      {"z=CC1+x1000;", {"Error: Mem number [ 1000 ]", "Error(pos=4): 0", "Error(pos=8): 000;z=7;"}},
      {"z=CC@(;", {"Error(pos=0): @(", "Error(pos=3): C@(;z=7;"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    fake_reset();
    auto boxes = run(std::string(row.program) + "z=7;");
    EXPECT_EQ(boxes, row.boxes);
    EXPECT_EQ(state->error, 1);
    EXPECT_EQ(var('z'), 0);  // the statement still receives 0, and the run ends before 'z=7'
  }
}

TEST_F(ExprTest, AnOperandThatReportsButStillYieldsAValueIsTaken) {
  // '@(x(5' fails as a memory reference and as the variable after it, then reads 5.
  auto boxes = run("z=CC@(x(5+1;");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(state->error, 1);
  EXPECT_EQ(var('z'), 6);
}

TEST_F(ExprTest, OnlyTheFirst256TokensCount) {
  std::string ones;
  for (int i = 0; i < 150; i++) ones += "1+";  // 300 tokens
  // 128 ones and 128 '+'; the last '+' acts on 0. The '$' lies beyond the limit.
  auto boxes = run("z=CC" + ones + "$;");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(state->error, 0);
  EXPECT_EQ(var('z'), 128);
  // The main loop runs the expression compiled: the evaluator's own token
  // slots are looked at after a run of the evaluator itself.
  EXPECT_EQ(eval_expression(state, (ones + "$").c_str()), 128);
  EXPECT_EQ(g_tokens[MAX_TOKENS].kind, TOKEN_END);
}

TEST_F(ExprTest, LimitWithGroupsAndOperatorsAtTheLastSlots) {
  // 255 tokens of groups, then a group open in slot 255 and the end in slot 256.
  std::string text;
  for (int i = 0; i < 85; i++) text += "(1)";
  text += "((((";
  auto boxes = run("z=CC" + text + ";");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(var('z'), 1);
  // An operator in slot 255 with the end token behind it acts on 0.
  std::string sums = "0";
  for (int i = 0; i < 127; i++) sums += "+1";
  fake_reset();
  run("z=CC" + sums + "*9;");
  EXPECT_EQ(var('z'), 126);  // ...+1*0: 126 ones and one product
}

TEST_F(ExprTest, OperatorsCountNeighbourSlotsOfAnyKind) {
  // The '+' that opens the group stores 0+5 into the value of the outer '+'
  // slot before it; the '*' then takes that slot as its right side: 2*5.
  run("z=CC2*+(+5);");
  EXPECT_EQ(var('z'), 10);
}

TEST_F(ExprTest, MalformedExpressionsStayInsideTheTokens) {
  // Random operator soup, up to and past the token limit: under the
  // sanitizers any read or write outside the 257 slots fails the run.
  const char alphabet[] = "((()))*/%+-<>1 2";
  uint32_t seed = 12345;
  char text[400];
  for (int round = 0; round < 3000; round++) {
    seed = seed * 1103515245u + 12345u;
    int length = 1 + static_cast<int>((seed >> 8) % 380);
    for (int i = 0; i < length; i++) {
      seed = seed * 1103515245u + 12345u;
      text[i] = alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    text[0] = '1';  // a leading '+' would be a failure
    text[length] = 0;
    state->error = 0;
    eval_expression(state, text);
    ASSERT_EQ(state->error, 0) << text;
    ASSERT_EQ(state->text, state->program);
  }
}
