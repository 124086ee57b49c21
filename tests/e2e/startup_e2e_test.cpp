// The built qorvel started as a user starts it, headless: what its boxes
// print, the cleaned file it leaves, the program path it takes from its
// arguments, the start-up question, and its exit status.
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {

using Startup = E2eTest;

TEST_F(Startup, BoxesOfARunArePrintedExactly) {
  struct Row {
    std::string source, out;
  } rows[] = {
      {"Z;", "Non code (pos=0): Z;\n"},
      {"a=1;Zq;", "Non code (pos=4): Zq;\n"},
      {"a=Zq; Y;", "Non code (pos=2): Zq;Y;\n"},  // the run ends after the first box
      {"", ""},
      {"  // only a comment\r\n", ""},
  };
  for (const Row& row : rows) {
    expect_program(row.source, row.out);
  }
}

TEST_F(Startup, CleanedFileHoldsExactlyTheCleanedText) {
  RunResult r = run_program("x = 1 // note\r\ny=2\tA 1 ;  B 2 ;");
  EXPECT_EQ(read_file("tmp_prog.txt.txt"), "x=1y=2A 1 ;B 2 ;");
  // Positions count in the cleaned text.
  EXPECT_EQ(r.out, "Non code (pos=8): 1 ;B 2 ;\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Startup, ProgramFilesThatCannotRun) {
  EXPECT_EQ(run_args("missing.txt").out, "Error: Not file [ missing.txt ]\n");
  // Quotes are part of the path.
  write_file("prog.txt", "Z;");
  EXPECT_EQ(run_args("'\"prog.txt\"'").out, "Error: Not file [ \"prog.txt\" ]\n");

  RunResult big = run_program(std::string(1048577, ' '));
  EXPECT_EQ(big.out, "Error: File size (1048577 / 1048576)\n");
  EXPECT_EQ(big.status, 0);
  EXPECT_FALSE(file_exists("tmp_prog.txt.txt"));

  RunResult largest = run_program(std::string(1048576, ' '));
  EXPECT_EQ(largest.out, "");
  EXPECT_EQ(largest.status, 0);
  EXPECT_EQ(read_file("tmp_prog.txt.txt"), "");
}

TEST_F(Startup, SeveralArgumentsAreJoinedWithBlanks) {
  write_file("my game.txt", "Z;");
  RunResult r = run_args("my game.txt");
  EXPECT_EQ(r.out, "Non code (pos=0): Z;\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file("tmp_my game.txt.txt"), "Z;");
}

TEST_F(Startup, WithoutDebugIniTheQuestionIsPrintedAndAnsweredNo) {
  std::remove((dir + "debug.ini").c_str());
  write_file("prog.txt", "Z;");
  write_file("Tolvane.txt", "a=1;Zq;");
  struct Row {
    std::string args, env, out;
  } rows[] = {
      {"prog.txt", "", "Program file : prog.txt\n\nFull screen mode?\nNon code (pos=0): Z;\n"},
      {"", "", "Program file : Tolvane.txt\n\nFull screen mode?\nNon code (pos=4): Zq;\n"},
      {"prog.txt", "SDL_VIDEODRIVER=offscreen",
       "Program file : prog.txt\n\nFull screen mode?\nNon code (pos=0): Z;\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args + " " + row.env);
    RunResult r = run_args(row.args, row.env);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(Startup, KitThatCannotStartExitsWith255AndSaysWhy) {
  write_file("prog.txt", "Z;");
  RunResult r = run_here("", "SDL_VIDEODRIVER=no_such_driver SDL_AUDIODRIVER=dummy timeout 60 "
                             "./qorvel prog.txt < /dev/null 2> err.txt");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");  // no box
  std::string err = read_file("err.txt");
  EXPECT_NE(err.find("cannot start"), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
  EXPECT_FALSE(file_exists("tmp_prog.txt.txt"));  // nothing ran
}

}  // namespace
