// Number literals, variables, indexed variables and memory references, with
// the reports of their failures.
#include <string>
#include <vector>

#include "core/operands.h"
#include "tests/support/test_support.h"

using OperandsTest = QorvelTest;

// parse_number returns the bytes it took and writes a value clamped to the int32 range. The rows
// show at most 11 bytes are taken, so "123456789012" stops after 11 and gives 2147483647, and a
// lone sign takes 1 and gives 0.
TEST(ParseNumber, LiteralsAndSaturation) {
  struct Row {
    const char* text;
    int32_t taken, value;
  } rows[] = {
      {"-", 1, 0},
      {"-x", 1, 0},
      {"+5", 0, 0},
      {"007", 3, 7},
      {"123456789012", 11, 2147483647},
      {"-999999999999", 11, -2147483648},
      {"2147483647", 10, 2147483647},
      {"-2147483648", 11, -2147483648},
      {"2147483648", 10, 2147483647},
      {"x", 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // 99 is no expected value, so a row expecting 0 proves a value was written even when nothing
    // was taken.
    int32_t value = 99;
    EXPECT_EQ(parse_number(r.text, &value), r.taken);
    EXPECT_EQ(value, r.value);
  }
}

// Each row parses one operand at the start of the program text with
// mem_ptr 7, y3 = 1500, z = -1, x = 0, and checks the result, the cell,
// where pos stopped, and the boxes (cell -1: a number, no cell).
TEST_F(OperandsTest, OperandForms) {
  // A letter names cell (letter - 'a') * 1000 plus its index, so x999 is 23999, x(y3 is 23000 +
  // 1500 = 24500, and b(z with z = -1 is 1000 - 1 = 999.
  struct Row {
    std::string text;
    int32_t ok, cell, value, pos;
    std::vector<std::string> boxes;
  } rows[] = {
      {"x", 1, 23000, 0, 1, {}},
      {"x999", 1, 23999, 0, 4, {}},
      {"x-1", 1, 23000, 0, 1, {}},
      {"x1000", 0, 0, 0, 5, {"Error: Mem number [ 1000 ]", "Error(pos=4): 0"}},
      {"x(y", 1, 23000, 0, 3, {}},
      {"x(y3", 1, 24500, 11, 4, {}},
      {"b(z", 1, 999, 0, 3, {}},
      {"x(y3)", 1, 24500, 11, 4, {}},
      {"x(5", 0, 0, 0, 2, {"Error(pos=1): (5"}},
      {"x(y1000", 1, 23000, 0, 7, {"Error: Mem number [ 1000 ]"}},
      {"@", 1, 7, 70, 1, {}},
      {"@(3", 1, 10, 100, 3, {}},
      {"@(-7", 1, 0, 0, 4, {}},
      {"@(-8", 0, 0, 0, 4, {"Error(pos=2): -8"}},
      {"@(-", 1, 7, 70, 3, {}},
      {"@(x", 1, 7, 70, 3, {}},
      {"@(@", 0, 0, 0, 2, {"Error(pos=0): @(@"}},
      {"12abc", 1, -1, 12, 2, {}},
      {"abc", 1, 0, 0, 1, {}},
      {"@(x(5", 1, -1, 5, 5, {"Error(pos=3): (5", "Error(pos=2): x(5"}},
      {"B", 0, 0, 0, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    fake_reset();
    set_program(r.text);
    state->mem_ptr = 7;
    // @ is cell mem_ptr plus the offset: @ is cell 7 holding 70, @(3 is cell 10 holding 100, and
    // @(-7 reaches cell 0 while @(-8 would be -1 and is refused.
    state->mem[7] = 70;
    state->mem[10] = 100;
    set_var('y', 3, 1500);
    set_var('y', 500, 11);
    set_var('z', 0, -1);
    Operand op;
    EXPECT_EQ(parse_operand(state, &op), r.ok);
    // A number operand has no cell, so rows with cell -1 skip this check.
    if (r.ok && r.cell >= 0) {
      EXPECT_EQ(op.cell, r.cell);
    }
    if (r.ok) {
      EXPECT_EQ(op.value, r.value);
    }
    EXPECT_EQ(state->pos, r.pos);
    EXPECT_EQ(fake().boxes, r.boxes);
    bool reported = false;
    // Only a box starting with "Error(" sets the flag; the Mem number message alone, as in the
    // x(y1000 row, leaves it at 0.
    for (const std::string& b : r.boxes) reported |= b.rfind("Error(", 0) == 0;
    EXPECT_EQ(state->error, reported ? 1 : 0);
  }
}

// mem_ptr 25999 plus 1 is cell 26000, one past the last, so the offset is refused at the '('.
TEST_F(OperandsTest, MemoryOffsetPastTheLastCell) {
  set_program("@(1");
  state->mem_ptr = 25999;
  Operand op;
  EXPECT_EQ(parse_operand(state, &op), 0);
  EXPECT_EQ(fake().boxes, std::vector<std::string>{"Error(pos=1): (1"});
}

TEST_F(OperandsTest, IndexedCellOutsideTheMemoryIsRefused) {
  // a(z with z = -1 would be cell -1; z(a with a = 1000 would be cell 26000.
  struct Row {
    const char* text;
    int32_t index;
    const char* box;
  } rows[] = {{"a(z", -1, "Error(pos=2): z"}, {"z(a", 1000, "Error(pos=2): a"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    fake_reset();
    set_program(r.text);
    set_var('z', 0, 0);
    set_var('a', 0, 0);
    // text[2] is the index letter; the other stays 0, so the base cell is 0 for a and 25000 for z.
    set_var(r.text[2], 0, r.index);
    Operand op;
    EXPECT_EQ(parse_variable(state, &op), 0);
    EXPECT_EQ(fake().boxes, std::vector<std::string>{r.box});
    EXPECT_EQ(state->error, 1);
  }
}

// parse_operand_in parses a separate string, counts error positions within it, and then puts back
// the program's text, pos and length.
TEST_F(OperandsTest, SubParsesRestoreTheCurrentText) {
  set_program("x=1");
  state->pos = 2;
  Operand op;
  int32_t consumed = 0;
  EXPECT_EQ(parse_operand_in(state, "", &op, &consumed), 0);
  EXPECT_EQ(parse_operand_in(state, "5abc", &op, &consumed), 1);
  EXPECT_EQ(op.value, 5);
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(parse_operand_in(state, "x1000", &op, &consumed), 0);
  EXPECT_EQ(fake().boxes.back(), "Error(pos=4): 0");  // counted within the string
  EXPECT_EQ(state->pos, 2);
  EXPECT_EQ(state->length, 3);
  EXPECT_EQ(state->text, state->program);
}

// Operands are comma separated without blanks; parsing stops after the given count or at a byte
// that starts no operand, end points past the last byte taken, a trailing comma included, and an
// empty text leaves end unwritten.
TEST_F(OperandsTest, OperandLists) {
  struct Row {
    const char* text;
    int32_t count;
    int32_t end;  // offset of the end position; -1: not written
    int32_t first, second;
  } rows[] = {
      {"10,20", 2, 5, 10, 20},
      {"10,", 1, 3, 10, 0},
      {"10, 20", 1, 3, 10, 0},
      {"", 0, -1, 0, 0},
      {"10,20,\"hi\"", 2, 6, 10, 20},
      {"B,20", 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // The program is reset to "q" so the last check shows the text is restored after parsing
    // r.text.
    set_program("q");
    int32_t values[2] = {0, 0};
    const char* end = nullptr;
    EXPECT_EQ(parse_operands(state, r.text, values, 2, &end), r.count);
    if (r.end < 0) {
      EXPECT_EQ(end, nullptr);
    } else {
      EXPECT_EQ(end, r.text + r.end);
    }
    EXPECT_EQ(values[0], r.first);
    EXPECT_EQ(values[1], r.second);
    EXPECT_EQ(state->text, state->program);
  }
}
