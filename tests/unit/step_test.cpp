// Whole small programs run through the main loop: operators, blocks,
// conditions, loops, subroutines, the early return, the memory pointer, and
// command dispatch, with every message checked exactly.
#include <string>
#include <utility>
#include <vector>

#include "core/host.h"
#include "core/messages.h"
#include "core/step.h"
#include "tests/support/test_support.h"

namespace {

// A command for the tests: writes 5 into x and gives 100, so that a program
// can see when it ran and what its value did.
int32_t cmd_probe(InterpState* state, const char* args) {
  state->mem[23000] = 5;
  return args[0] == 'n' ? -1 : 100;
}

struct Row {
  std::string program;
  std::vector<std::pair<std::string, int32_t>> cells;  // "x", "x12", "@7" (memory cell 7)
  std::vector<std::string> boxes;
};

class StepTest : public QorvelTest {
 protected:
  void check(const Row& r) {
    SCOPED_TRACE(r.program);
    fake_reset();
    state->handlers['Q' - 'A'] = cmd_probe;
    std::vector<std::string> boxes = run(r.program);
    EXPECT_EQ(boxes, r.boxes);
    for (const auto& [name, value] : r.cells) {
      int32_t cell = name[0] == '@' ? std::stoi(name.substr(1))
                                    : (name[0] - 'a') * 1000 +
                                          (name.size() > 1 ? std::stoi(name.substr(1)) : 0);
      EXPECT_EQ(state->mem[cell], value) << name;
    }
  }
};

TEST_F(StepTest, Operators) {
  Row rows[] = {
      {"x=7x/0", {{"x", 7}}, {}},
      {"x=7x%0", {{"x", 7}}, {}},
      {"x=-7x/2", {{"x", -3}}, {}},
      {"x=-7x%2", {{"x", -1}}, {}},
      {"x=2147483647x+1", {{"x", -2147483647 - 1}}, {}},
      {"x=-2147483647x-2", {{"x", 2147483647}}, {}},
      {"x=65537x*65537", {{"x", 131073}}, {}},
      {"x=-2147483648x/-1", {{"x", -2147483647 - 1}}, {}},
      {"x=-2147483648x%-1", {{"x", 0}}, {}},
      {"x=5x<3", {{"x", 0}}, {}},
      {"x=5x>3", {{"x", 1}}, {}},
      {"y=4x=-y", {{"x", 0}, {"y", 4}}, {}},
      {"a5=3x=a5x+a5", {{"x", 6}}, {}},
      {"y=2x(y=9", {{"x2", 9}}, {}},
      {"x=1;;;y=2", {{"x", 1}, {"y", 2}}, {}},
      {"x", {}, {}},
  };
  for (const Row& r : rows) check(r);
}

TEST_F(StepTest, SyntaxErrors) {
  Row rows[] = {
      {"x,", {}, {"Error(pos=0): x,"}},
      {"@(5)=1", {{"@5", 0}}, {"Error(pos=2): 5)=1"}},
      {"x=1 5", {{"x", 15}}, {}},  // the blank joins the operands
      {"x=1 ,", {{"x", 1}}, {"Error(pos=2): 1,"}},
      {"x=", {}, {"Error(pos=1): ="}},
      {"x=\"", {}, {"Error(pos=1): =\""}},
      {"{", {}, {"Error(pos=0): {"}},
      {"x1000=1", {}, {"Error: Mem number [ 1000 ]", "Error(pos=4): 0=1", "Error(pos=4): 0=1"}},
      {"x=y1000", {}, {"Error: Mem number [ 1000 ]", "Error(pos=6): 0", "Error(pos=6): 0"}},
  };
  for (const Row& r : rows) check(r);
}

TEST_F(StepTest, BlocksAndLoops) {
  Row rows[] = {
      {"x=1x[y=1]z=1", {{"y", 1}, {"z", 1}}, {}},
      {"x[y=1]z=1", {{"y", 0}, {"z", 1}}, {}},
      {"x=1x[y=1][z=1]", {{"y", 1}, {"z", 0}}, {}},
      {"x[y=1][z=1]", {{"y", 0}, {"z", 1}}, {}},
      {"x=1x[a=1][b=1][c=1]", {{"a", 1}, {"b", 0}, {"c", 1}}, {}},
      {"x[a=1][b=1][c=1]", {{"a", 0}, {"b", 1}, {"c", 0}}, {}},
      {"[a=1]b=1", {{"a", 1}, {"b", 1}}, {}},
      {"i=0[i+1c=i c<5c]", {{"i", 5}}, {}},                 // do-while
      {"i=3c=1c[i-1c=i c>0c]", {{"i", 0}}, {}},            // while
      {"i=3c=0c[i-1c=i c>0c]", {{"i", 3}}, {}},            // while, not entered
      {"i=0[i+1c=i c<3c][y=1]", {{"i", 3}, {"y", 0}}, {}},  // the loop's end skips the next block
      {"i=0[i+1c=i c<3c];[y=1]", {{"i", 3}, {"y", 1}}, {}},
      {"x[\"]\"]y=1", {{"y", 1}}, {}},
      {"x[y=1", {{"y", 0}}, {}},  // no ']' for a skipped block: ends without a message
      {"x=1]", {}, {"Error: Stack zero", "Error(pos=2): 1]"}},
      {"]", {}, {"Error: Stack zero", "Error(pos=0): ]"}},
      {"x=0x]y=1", {{"y", 0}}, {"Error: Stack zero", "Error(pos=3): x]y=1"}},
      {"@=1@[y=1]@]", {{"y", 1}}, {"Error: Stack zero", "Error(pos=9): @]"}},
  };
  for (const Row& r : rows) check(r);
}

TEST_F(StepTest, Subroutines) {
  Row rows[] = {
      {"#3{x+1}#3#3y=1", {{"x", 2}, {"y", 1}}, {}},
      {"#3{x+1}n=3#n", {{"x", 1}}, {}},
      {"#1000", {}, {"Error(pos=4): 0"}},
      {"#-1", {}, {"Error(pos=2): 1"}},
      {"#", {}, {"Error(pos=0): #"}},
      {"#3{x+1", {{"x", 0}}, {}},                 // a definition without '}' ends the run
      {"}", {}, {"Error: Stack zero", "Error(pos=0): }"}},
      {"x=1}", {}, {"Error: Stack zero", "Error(pos=2): 1}"}},
      {"x+1y=x y<3y[#5]", {{"x", 3}}, {}},      // an undefined subroutine runs from 0
      {"#2{[a+1.b=1]c=1}#2d=1", {{"a", 1}, {"b", 0}, {"c", 0}, {"d", 1}}, {}},
      {"#2{[[a+1.]]c=1}#2d=1", {{"a", 1}, {"c", 0}, {"d", 1}}, {}},
      {"x=1.y=1[z=1]", {{"y", 0}, {"z", 0}}, {}},  // a top-level '.' ends the run
      {"x=1.#1{y=1}", {{"y", 0}}, {"Error: Stack zero", "Error(pos=9): 1}"}},
      {"#1{x+1[}y=1#1", {{"x", 1}, {"y", 1}}, {}},  // a '}' inside an open block runs on
      {"#1{.Q\"}\";x=7}y=3#1", {{"x", 0}, {"y", 3}}, {}},  // the scan takes a quoted '}'
  };
  for (const Row& r : rows) check(r);
}

TEST_F(StepTest, MemoryPointer) {
  Row rows[] = {
      {"@:b@=5", {{"b", 5}}, {}},
      {"@:z999@=5", {{"z999", 5}}, {}},
      {"@:z999@>1", {}, {"Error(pos=8): 1"}},
      {"@<1", {}, {"Error(pos=2): 1"}},
      {"@>10@(2=4@(0+1", {{"@12", 4}, {"@10", 1}}, {}},
      {"@>10@<4@=2", {{"@6", 2}}, {}},
      {"n=5@>n@=1", {{"@5", 1}}, {}},
      {"@:", {}, {"Error(pos=1): :"}},
      {"@>", {}, {"Error(pos=1): >"}},
      {"@:x1000", {}, {"Error: Mem number [ 1000 ]", "Error(pos=6): 0", "Error(pos=6): 0"}},
      {"@(0<5", {{"@0", 1}}, {}},
      {"@(-1=3", {}, {"Error(pos=2): -1=3"}},
  };
  for (const Row& r : rows) check(r);
}

TEST_F(StepTest, Commands) {
  Row rows[] = {
      {"Z;", {}, {"Non code (pos=0): Z;"}},
      {"a=1;Zq;", {}, {"Non code (pos=4): Zq;"}},
      {"a=1a=Zq;b=1", {{"a", 0}, {"b", 0}}, {"Non code (pos=5): Zq;b=1"}},
      {"Q;y=1", {{"x", 5}, {"y", 1}}, {}},
      {"x=Q;", {{"x", 100}}, {}},       // '=' stores the value over what the command wrote
      {"x=1x+Q;", {{"x", 105}}, {}},    // '+' adds to what the command wrote
      {"x=Qn;", {{"x", -1}}, {}},
      {"Qx=1y=2;z=3", {{"x", 5}, {"z", 3}, {"y", 0}}, {}},  // a missing ';' takes the statements
      {"y=2Q", {{"x", 5}, {"y", 2}}, {}},
  };
  for (const Row& r : rows) check(r);
}

TEST_F(StepTest, CommandWithoutSemicolonBeyondTheLimit) {
  // No ';' within 1,023 bytes: the next statement begins right after them.
  std::string program = "Q" + std::string(1023, 'a') + "y=7";
  check({program, {{"y", 7}}, {}});
}

TEST_F(StepTest, StepResults) {
  set_program(";;;");
  EXPECT_EQ(step(state), 0);
  EXPECT_EQ(state->pos, 3);
  set_program("x=1");
  state->pos = 3;
  EXPECT_EQ(step(state), 0);
  EXPECT_EQ(state->pos, 3);
}

TEST_F(StepTest, StackLimit) {
  // Fill the stack to its last entry, then open one more block, or call.
  struct Limit {
    std::string program;
    std::vector<std::string> boxes;
    int32_t pos_after;
  } rows[] = {
      {"[", {"Error: Stack over", "Error(pos=0): ["}, 1},
      {"#1{}#1", {"Error: Stack over", "Error(pos=5): 1"}, 3},
  };
  for (const Limit& r : rows) {
    SCOPED_TRACE(r.program);
    fake_reset();
    set_program(r.program);
    state->depth = STACK_SIZE;
    run_statements(state);
    EXPECT_EQ(fake().boxes, r.boxes);
    EXPECT_EQ(state->depth, STACK_SIZE);
    EXPECT_EQ(state->pos, r.pos_after);
  }
}

TEST_F(StepTest, EndlessRecursionEndsInStackOver) {
  auto boxes = run("#7");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Stack over", "Error(pos=1): 7"}));
  EXPECT_EQ(state->depth, STACK_SIZE);
}

}  // namespace
