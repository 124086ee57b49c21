// The built qorvel computing with C and showing the results with D: each box
// arrives on standard output as one line.
#include "tests/e2e/e2e_support.h"

using CalcE2e = E2eTest;

TEST_F(CalcE2e, ComputesAndShows) {
  struct Row {
    const char* program;
    const char* out;
  };
  const Row rows[] = {
      {"a=CC(1+2)*3; Da; b=CC7/0+a*2; Db; DResult: 100%;", "9\n18\nResult: 100%\n"},
      {"x=0 y=0\nd=CLx,y,100,50,2; Dx; Dy; Dd;\nh=CH5,5,0,0,10,10; Dh;", "2\n1\n2\n1\n"},
      {"a=C_C0; Da; a=C_Q200; Da; a=C_Q-1; Da; a=C_Z5; Da;", "100\n141\n-2147483648\n0\n"},
      {"m=-2147483648 n=-1 a=CCm/n; Da; a=CCm%n; Da;", "-2147483648\n0\n"},
      {"r=CR; a=CCr>=0&&r<=32767; Da;", "1\n"},
      {"D\"a;b\"; D 7; D;", "\"a;b\"\n 7\n\n"},
  };
  for (const Row& row : rows) {
    expect_program(row.program, row.out);
  }
}

TEST_F(CalcE2e, AFailureEndsTheRunAfterItsReport) {
  // Blanks between statements are cleaned away, so the excerpt reads on into 'D1;'.
  RunResult r = run_program("z=CC1=2; D1;");
  EXPECT_EQ(r.out, "Error(pos=4): 1=2;D1;\n");
  EXPECT_EQ(r.status, 0);

  r = run_program("Cq; D1;");
  EXPECT_EQ(r.out, "Non code (pos=0): Cq;D1;\n");
  EXPECT_EQ(r.status, 0);
}
