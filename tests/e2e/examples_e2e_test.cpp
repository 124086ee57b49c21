// The example programs, run headless as a user would run them: each to its
// end, with exactly the boxes its comments promise and no error box.
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {

class Examples : public E2eTest {
 protected:
  // Copies the examples folder (programs and their dt/) beside the executable.
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_EQ(std::system(("cp -r '" QORVEL_SOURCE_DIR "/examples/.' '" + dir + "'").c_str()), 0);
  }
};

TEST_F(Examples, RunToTheirEndWithTheirResults) {
  struct Row {
    const char* program;
    const char* out;
  } rows[] = {
      {"control.txt", "2\n3\n5\n7\n11\n13\n17\n19\n23\n29\n10\n"},
      {"expressions.txt", "7\n1\n3\n1\n2\n10\n5\n99\n141\n42\n"},
      {"texts.txt", "4\n34\n6\n2\n0\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.program);
    expect_ending(run_args(r.program), r.out);
  }
}

// The game, shipped with the interpreter beside it: headless nobody presses a
// key, so the title starts a game by itself, the stars fall, five misses end
// the game, the high score is written, and the game-over screen quits by
// itself. The game's screens count frames, not time, so the test's copy runs
// without its frame wait: about a second instead of more than half a minute.
TEST_F(Examples, CatchGamePlaysItselfToItsEnd) {
  ASSERT_EQ(std::system(("cp '" + dir + "qorvel' '" + dir + "catch/qorvel'").c_str()), 0);
  write_file("catch/debug.ini", "");
  std::string game = read_file("catch/catch.txt");
  size_t wait = game.find("GW16;");
  ASSERT_NE(wait, std::string::npos);
  ASSERT_EQ(game.find("GW", wait + 1), std::string::npos) << "one frame wait, set once";
  game.replace(wait, 5, "GW0; ");
  write_file("catch/catch.txt", game);

  RunResult result = run_in("catch", "catch.txt");
  EXPECT_EQ(result.out, "Thanks for playing!\n");
  EXPECT_EQ(result.status, 0);
  // One cell: the high score (a star may fall into the idle basket by chance).
  EXPECT_EQ(read_file("catch/dt/file0.dat").size(), 4u);
}

}  // namespace
