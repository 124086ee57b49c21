// The compiled form of CC expressions against the evaluator: for every text
// and memory state the compiled form either gives the evaluator's value, or
// declines (only where the evaluator reports); texts that always report are
// never compiled. Compiled with a statement's target, it must leave the
// memory as the evaluator's value applied to the target would, or decline
// with the memory untouched where the evaluator or the target reports. The
// evaluator itself is checked against a run over a cleared token array,
// since it no longer clears one.
#include <cstring>
#include <string>
#include <vector>

#include "commands/expr.h"
#include "core/arith.h"
#include "core/command_table.h"
#include "core/engine.h"
#include "tests/support/test_support.h"

namespace {

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; i++) text += piece;
  return text;
}

// Memory states that the table runs on. Cells: x = 23000, y = 24000.
struct Memory {
  const char* name;
  int32_t mem_ptr;
  std::vector<std::pair<int32_t, int32_t>> cells;  // cell, value
};

const Memory MEMORIES[] = {
    {"zero", 0, {}},
    {"ordinary", 7,
     {{23000, 10}, {23003, -4}, {23012, 99}, {24000, 3}, {24003, 5}, {23005, 77}, {23001, 1},
      {10, 42}, {17, 123}, {13, 11}, {3, 6}, {10000, -2}, {13000, -1}, {12000, -2147483647 - 1}}},
    // Indexes and offsets that leave the memory: x(y reaches 23000 + 5000,
    // b(z reaches 999 and 1000 - 2000, @(x reaches 25999 + 10.
    {"outside", 25999,
     {{23000, 10}, {24000, 5000}, {24003, -23001}, {25000, -1}, {25001, -2000}, {0, 1},
      {1000, -25999}, {10000, -26000}}},
    {"pointer at 0, negative offsets", 0,
     {{23000, -1}, {24000, 2}, {24003, 1}, {23002, -5}, {23001, 3}}},
};

// Targets of a statement 'T o= CC...;' with every form and operator: w, w(y,
// '@', '@(3', '@(x', '@(x(y' (w = 22000, x = 23000, y = 24000).
const CommandTarget TARGETS[] = {
    {{FORM_CELL, 22000, 0}, '='},         {{FORM_INDEXED, 22000, 24000}, '+'},
    {{FORM_POINTER, 0, 0}, '-'},          {{FORM_POINTER_NUMBER, 3, 0}, '*'},
    {{FORM_POINTER_CELL, 23000, 0}, '/'}, {{FORM_POINTER_INDEXED, 23000, 24000}, '%'},
    {{FORM_CELL, 22003, 0}, '<'},         {{FORM_INDEXED, 22000, 24003}, '>'},
    {{FORM_CELL, 22000, 0}, '/'},         {{FORM_INDEXED, 22000, 24000}, '%'},
};

}  // namespace

class ExprCompileTest : public QorvelTest {
 protected:
  void load_memory(const Memory& memory) {
    std::memset(state->mem, 0, sizeof state->mem);
    for (const auto& cell : memory.cells) state->mem[cell.first] = cell.second;
    state->mem_ptr = memory.mem_ptr;
  }

  // Runs text through the evaluator twice (over a cleared and over a
  // scrambled token array) and through its compiled form, and checks that
  // they agree. Returns whether the compiled form ran.
  bool expect_agreement(const std::string& text) {
    SCOPED_TRACE(text);
    fake_reset();
    state->error = 0;
    std::memset(g_tokens, 0, sizeof g_tokens);
    int32_t expected = eval_expression(state, text.c_str());
    std::vector<std::string> expected_boxes = fake().boxes;
    uint8_t expected_error = state->error;

    // Slots behind the end token hold garbage: the evaluator must not read them.
    for (int i = 0; i < TOKEN_SLOTS; i++) g_tokens[i] = {3 + i % 13, 1000 + i};
    fake_reset();
    state->error = 0;
    EXPECT_EQ(eval_expression(state, text.c_str()), expected);
    EXPECT_EQ(fake().boxes, expected_boxes);
    EXPECT_EQ(state->error, expected_error);

    engine_reset();
    PreparedCommand prepared{};
    if (!compile_expression(text.c_str(), nullptr, &prepared)) {
      // Left to the evaluator only when it shows something whatever the values.
      EXPECT_FALSE(expected_boxes.empty());
      return false;
    }
    EXPECT_FALSE(prepared.stores_target);
    fake_reset();
    state->error = 0;
    before_.assign(state->mem, state->mem + MEM_CELLS);
    int32_t value = 12345;
    bool ran = prepared.run(state, &prepared, &value);
    EXPECT_TRUE(fake().boxes.empty());
    EXPECT_EQ(state->error, 0);
    EXPECT_EQ(state->text, state->program);
    EXPECT_TRUE(is_memory(before_));
    if (ran) {
      EXPECT_EQ(value, expected);
      EXPECT_TRUE(expected_boxes.empty());
      EXPECT_EQ(expected_error, 0);
    } else {
      EXPECT_EQ(value, 12345);  // untouched
      EXPECT_FALSE(expected_boxes.empty());
    }
    for (const CommandTarget& target : TARGETS) expect_store(text, target, expected_boxes.empty(), expected);
    return ran;
  }

  // The text compiled with target: the memory as the value applied to the
  // target leaves it, or untouched where the evaluator or the target reports.
  void expect_store(const std::string& text, const CommandTarget& target, bool evaluates, int32_t expected) {
    SCOPED_TRACE("target form " + std::to_string(target.operand.form) + " " + static_cast<char>(target.oper));
    PreparedCommand prepared{};
    ASSERT_TRUE(compile_expression(text.c_str(), &target, &prepared));
    EXPECT_TRUE(prepared.stores_target);
    before_.assign(state->mem, state->mem + MEM_CELLS);
    std::vector<int32_t>& memory = expected_;
    memory.assign(state->mem, state->mem + MEM_CELLS);
    int32_t cell = operand_cell(state->mem, state->mem_ptr, target.operand.form, target.operand.a,
                                target.operand.b);
    bool stores = evaluates && cell >= 0;
    if (stores) apply_cell_operator(static_cast<char>(target.oper), &memory[cell], expected);
    int32_t value = 0;
    EXPECT_EQ(prepared.run(state, &prepared, &value), stores);
    EXPECT_TRUE(is_memory(memory));
    std::memcpy(state->mem, before_.data(), sizeof state->mem);  // for the next target
  }

  bool is_memory(const std::vector<int32_t>& cells) const {
    return std::memcmp(cells.data(), state->mem, sizeof state->mem) == 0;
  }

  // Copies of the memory, kept from row to row: a fresh 104 KB block for
  // each would go to the system and back every time.
  std::vector<int32_t> before_, expected_;
};

TEST_F(ExprCompileTest, AgreesWithTheEvaluatorOnEveryMemoryState) {
  struct Row {
    std::string text;
    bool compiles;
  };
  const Row rows[] = {
      // every operator, precedence, associativity
      {"1+2*3", true}, {"(1+2)*3", true}, {"8-3-2", true}, {"7/2*2", true}, {"-7/2", true},
      {"-7%2", true}, {"7%0", true}, {"7/0", true}, {"x/0", true}, {"x%0", true},
      {"m/n", true}, {"m%n", true}, {"-2147483648/n", true}, {"-2147483648/-1", true},
      {"m*n", true}, {"2147483647+1", true}, {"65536*65536", true}, {"m-1", true},
      {"2<3<1", true}, {"1<2==1", true}, {"3<=3", true}, {"4>=5", true}, {"5>4", true},
      {"x!=2", true}, {"x==10", true}, {"1||0&&0", true}, {"0&&0||1", true}, {"x&&y||0", true},
      {"x+y*3-x3/2%5<y==1!=0&&1||x>=y3<=x12>0", true}, {"(x+y3*3)%1000", true},
      // operands and steps written twice are read and done once
      {"(x*3+x/5)%7+1", true}, {"x(y-2*k*x(y", true}, {"(x+1)*(x+1)-(1+x)", true},
      {"@(3+@(3+x(y3*x(y3", true},
      // groups nested, unmatched, empty; blanks
      {"((2))", true}, {"2*(3+4", true}, {"2*(3+(4-x))*2", true}, {"1+2)*5", true}, {")5", true},
      {"()", true}, {"(((", true}, {")))", true}, {"((x)", true}, {" 1 + x ", true}, {"", true},
      // the sign, values side by side, trailing and leading operators
      {"-5", true}, {"-x", true}, {"-", true}, {"5*-3", true}, {"(-3)", true}, {"1+(-3)", true},
      {"2 3", true}, {"2(3)", true}, {"x(y3)+1", true}, {"5+", true}, {"5*", true},
      {"1+1+", true}, {"*2", true}, {"(*2", true}, {"(*2)+7", true}, {"2*+(+5)", true},
      {"1+(", true}, {"(()*3)+4", true}, {"(1+)*x", true}, {"(*)(*)x", true}, {"((*2)*3", true},
      {"x*(", true}, {"(x<)*(y>)", true},
      // operand forms
      {"x", true}, {"x12", true}, {"x0001", true}, {"x999", true}, {"b(z", true}, {"x(y", true},
      {"x(y3", true}, {"x(y0003", true}, {"@", true}, {"@(3", true}, {"@(-7", true},
      {"@(-8", true}, {"@(-", true}, {"@(x", true}, {"@(x3", true}, {"@(x(y", true},
      {"@(x(y3", true}, {"@(1)", true}, {"0*x(y", true}, {"0*@(x", true}, {"12abc", true},
      {"x(y+@(3*b(z3", true}, {"@(x)+@(x(y)", true}, {"007", true}, {"99999999999", true},
      {"-99999999999", true},
      // failures every time: never compiled
      {"1=2", false}, {"1&2", false}, {"1|2", false}, {"!1", false}, {"+5", false}, {"1+$", false},
      {"1,2", false}, {"2*A", false}, {"x1000", false}, {"1+x1000", false}, {"@(", false},
      {"@(@", false}, {"x(5", false}, {"x(y1000", false}, {"@(x(y1000", false},
      {"@(x1000", false}, {"@(x(5+1", false}, {"1+\x82\xa0", false}, {"x(", false},
      // the 256-token cut: what lies behind it is never read
      {repeat("1+", 150) + "$", true}, {repeat("(1)", 85) + "((((", true},
      {"0" + repeat("+1", 127) + "*9", true}, {repeat("x+", 128), true},
      {repeat("x+", 128) + "1", true}, {repeat("x+", 129), true}, {repeat("(", 256) + "=", true},
      {repeat("(", 255) + "=", false}, {repeat("@(x+", 100), true}, {repeat("(*", 150), true},
      {repeat(")", 300), true}, {repeat("(*2", 90), true}, {repeat("1", 300), true},
  };
  for (const Memory& memory : MEMORIES) {
    SCOPED_TRACE(memory.name);
    load_memory(memory);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.text);
      engine_reset();
      PreparedCommand prepared{};
      EXPECT_EQ(compile_expression(row.text.c_str(), nullptr, &prepared), row.compiles);
      expect_agreement(row.text);
    }
  }
}

TEST_F(ExprCompileTest, DeclinesExactlyWhereAnOperandWouldReport) {
  struct Row {
    const char* text;
    int32_t mem_ptr;
    int32_t index;  // the content of y, the index variable
    bool runs;
  };
  const Row rows[] = {
      {"x(y", 0, 2999, true},       {"x(y", 0, 3000, false},      {"x(y", 0, -23000, true},
      {"x(y", 0, -23001, false},    {"@(5", 25994, 0, true},      {"@(5", 25995, 0, false},
      {"@(-5", 4, 0, false},        {"@(-5", 5, 0, true},         {"@(y", 25000, 999, true},
      {"@(y", 25000, 1000, false},  {"@(y", 0, -1, false},        {"@(x(y", 0, 2999, true},
      {"@(x(y", 0, 3000, false},    {"0*@(5", 25995, 0, false},   {"@(2147483647", 1, 0, false},
      {"1+2+3+x(y", 0, 5000, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " with y=" + std::to_string(row.index) +
                 " @=" + std::to_string(row.mem_ptr));
    std::memset(state->mem, 0, sizeof state->mem);
    state->mem_ptr = row.mem_ptr;
    set_var('y', 0, row.index);
    EXPECT_EQ(expect_agreement(row.text), row.runs);
  }
}

TEST_F(ExprCompileTest, RandomTextsAgree) {
  // Operator soup with every operand form, up to and past the token limit.
  const char* pieces[] = {"(", ")", "*", "/", "%", "+", "-", "<", ">", "<=", ">=", "==", "!=",
                          "&&", "||", " ", "1", "0", "7", "-3", "x", "y3", "x(y", "@", "@(2",
                          "@(x", "b(z", "m", "n", "2147483647"};
  const int piece_count = static_cast<int>(sizeof pieces / sizeof pieces[0]);
  uint32_t seed = 2024;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  for (int round = 0; round < 1500; round++) {
    std::string text;
    int length = 1 + static_cast<int>(next(round % 10 == 0 ? 330 : 24));
    for (int i = 0; i < length; i++) text += pieces[next(piece_count)];
    load_memory(MEMORIES[round % (sizeof MEMORIES / sizeof MEMORIES[0])]);
    expect_agreement(text);
    if (HasFailure()) break;
  }
}

TEST_F(ExprCompileTest, AFullRoomDeclinesAndWhatWasCompiledStillRuns) {
  engine_reset();
  PreparedCommand first{};
  ASSERT_TRUE(compile_expression("x*2+1", nullptr, &first));
  int32_t count = 1;
  PreparedCommand last{};
  while (true) {
    PreparedCommand prepared{};
    if (!compile_expression(count % 2 == 0 ? "x+1" : "(x<3)*@(2", nullptr, &prepared)) break;
    last = prepared;
    count++;
  }
  EXPECT_GT(count, 1000);
  set_var('x', 0, 20);
  int32_t value = 0;
  ASSERT_TRUE(first.run(state, &first, &value));
  EXPECT_EQ(value, 41);
  ASSERT_TRUE(last.run(state, &last, &value));
  EXPECT_EQ(value, count % 2 == 0 ? 0 : 21);
  // The engine's reset gives the room back.
  engine_reset();
  PreparedCommand again{};
  EXPECT_TRUE(compile_expression("x", nullptr, &again));
}
