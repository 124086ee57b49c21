// The graphics command G in the built qorvel, headless: rejected arguments
// show their exact reports on standard output, and a program that uses every
// form runs to its end silently.
#include <cstdlib>

#include "tests/e2e/e2e_support.h"

namespace {

using GraphicsE2e = E2eTest;

TEST_F(GraphicsE2e, RejectedArgumentsShowTheirReport) {
  struct Row {
    const char* program;
    const char* out;
  };
  const Row rows[] = {
      {"G;", "Error(pos=0): G;\n"},
      {"x=1 GE5;", "Error(pos=3): GE5;\n"},
      {"x=1 G1000;", "Error(pos=5): 000;\n"},
      {"x=1 G5,10;", "Error(pos=5): ,10;\n"},
      {"x=1 GC255,0;", "Error(pos=7): 5,0;\n"},
      {"x=1 GT10,20, \"Hi\";", "Error(pos=13): Hi\";\n"},
      {"x=1 GW;", "Error(pos=2): 1GW;\n"},
      // The operand parser's own report, counted in the argument text, comes first.
      {"x=1 GAx(5;", "Error(pos=1): (5\nError(pos=5): x(5;\n"},
  };
  for (const Row& row : rows) {
    expect_program(row.program, row.out);
  }
}

TEST_F(GraphicsE2e, EveryFormRunsSilently) {
  write_file("dt/.keep", "");
  ASSERT_EQ(std::system(("convert -size 4x4 xc:red '" + dir + "dt/G0.png'").c_str()), 0);
  RunResult r = run_program(
      "GS800,600; GC10,20,30;\n"
      "x=5 y=6 x1=20 y1=10 r=255 g=0 b=0 GB; GP;\n"
      "GA50; GC; GA100;\n"
      "GM2; G0; G0,30,40; G7,1,1; GT0,0,\"Hi\\nthere;\"; x=-42 GT0,40,x; GM1;\n"
      "GD1; GW1; GF; GW0; GF;\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
