/*
 * Runs one program end to end and checks its variable and message.
 */
#include "tests/support/test_support.h"

using Smoke = QorvelTest;
TEST_F(Smoke, RunsAProgram) {
  auto boxes = run("x=5 x+2 Z;");
  EXPECT_EQ(var('x'), 7);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Non code (pos=5): 2Z;");
}
