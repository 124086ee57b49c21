// The main loop keeps the statements of loops decoded by position. Each
// program here runs once through the main loop and once through `step` alone,
// which always reads the text; both runs must end in the same state with the
// same boxes.
#include <string>
#include <vector>

#include "core/host.h"
#include "core/step.h"
#include "tests/support/test_support.h"

namespace {

struct Outcome {
  std::vector<int32_t> mem;
  int32_t pos, mem_ptr, depth, error;
  std::vector<std::string> boxes;
};

class DecodedStepTest : public QorvelTest {
 protected:
  Outcome outcome() const {
    return Outcome{std::vector<int32_t>(state->mem, state->mem + MEM_CELLS), state->pos,
                   state->mem_ptr, state->depth, state->error, fake().boxes};
  }
  Outcome run_main_loop(const std::string& program) {
    fake_reset();
    set_program(program);
    run_statements(state);
    return outcome();
  }
  Outcome run_step_alone(const std::string& program) {
    fake_reset();
    set_program(program);
    while (state->pos < state->length) {
      if (state->pos < 0 || state->error != 0 || step(state) == 0) break;
    }
    return outcome();
  }
};

TEST_F(DecodedStepTest, MainLoopAndStepAloneAgree) {
  const char* programs[] = {
      // every operator, with a number and with a variable as source, in a loop
      "a=7b=3i=0[x=ax+bx-1x*bx/by=ax%by+iz=ax<bw=ax>bi+1c=ic<4c]",
      "a=-7b=2x=ax/by=ax%b",
      // numbers of nine, ten and eleven digits, and a cell number of four digits
      "x=123456789y=2147483648z=99999999999w0999=5v=0007",
      "x=9y0=x y999+x y1000=1",
      // division by zero, and the one quotient beyond 32 bits
      "x=7x/0y=7y%0m=-1x=-2147483647x-1x/my=-2147483647y-1y%m",
      "x=2147483647x+1y=65536y*y",
      // loop closes: repeating, ending with an else-part, on an empty stack
      "i=3[i-1i][x=1]y=2",
      "i=1i]",
      "i=0i]",
      "[i+1c=ic<3c];[j=5]",
      // forms that the main loop leaves to the general step
      "x(y=4y=1x(y=9@:x@>1@=3@(1=4",
      "x=-5y=-z=1;;;w=2 q=3",
      "#1{x+1}i=0[#1i+1c=ic<3c]",
      "x=1x,",
      "a=3a<b]",
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    Outcome main_loop = run_main_loop(program);
    Outcome step_alone = run_step_alone(program);
    EXPECT_EQ(main_loop.mem, step_alone.mem);
    EXPECT_EQ(main_loop.pos, step_alone.pos);
    EXPECT_EQ(main_loop.mem_ptr, step_alone.mem_ptr);
    EXPECT_EQ(main_loop.depth, step_alone.depth);
    EXPECT_EQ(main_loop.error, step_alone.error);
    EXPECT_EQ(main_loop.boxes, step_alone.boxes);
  }
}

TEST_F(DecodedStepTest, NextProgramIsReadAfresh) {
  run_main_loop("x=1y=2");
  run_main_loop("x=4x+3");
  EXPECT_EQ(var('x'), 7);
  EXPECT_EQ(var('y'), 0);
}

}  // namespace
