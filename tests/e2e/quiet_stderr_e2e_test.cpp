// The built qorvel where nothing is set up for it: no display, no sound
// card, no SDL variables, as a service or a CI job runs it. Standard error
// stays empty (it is for qorvel's own lines, and none is due), the boxes
// still come on standard output, and the drivers a user names still win.
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {

class QuietStderr : public E2eTest {
 protected:
  struct Run {
    RunResult result;
    std::string err;  // standard error, byte for byte
  };

  // Runs ./qorvel prog.txt with PATH, HOME and env alone in its environment:
  // no DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR or SDL_* variable.
  Run run_bare(const std::string& source, const std::string& env = "") {
    write_file("prog.txt", source);
    const char* home = std::getenv("HOME");
    Run run;
    run.result = run_here("", "env -i PATH=/usr/bin:/bin HOME='" + std::string(home != nullptr ? home : "/") +
                                  "' " + env + " timeout 60 ./qorvel prog.txt < /dev/null 2> err.txt");
    run.err = read_file("err.txt");
    return run;
  }

  // A run that ended normally, having printed out and nothing on standard error.
  static void expect_quiet(const Run& run, const std::string& out) {
    EXPECT_EQ(run.result.out, out);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.err, "");
  }

  void add_sound() {
    std::string cmd = "mkdir -p '" + dir + "dt' && cp '" QORVEL_SOURCE_DIR
                      "/examples/catch/dt/S0.ogg' '" + dir + "dt/S0.ogg'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
};

TEST_F(QuietStderr, HeadlessRunPrintsOnlyItsBoxes) {
  std::remove((dir + "debug.ini").c_str());  // the question too
  // Text and a flip: the font and the renderer are started as well.
  expect_quiet(run_bare("GT10,10,\"text\"; GF; a=7 Da;"),
               "Program file : prog.txt\n\nFull screen mode?\n7\n");
}

TEST_F(QuietStderr, SoundsWithoutASoundCardPrintNothing) {
  add_sound();
  // Each sound loaded at start-up and played opens the audio device first.
  expect_quiet(run_bare("S0; SL0; SS0; a=3 Da;"), "3\n");
}

TEST_F(QuietStderr, DriversTheUserNamesStillWin) {
  add_sound();
  // Dummy drivers, as scripts and tests use them.
  expect_quiet(run_bare("S0; a=3 Da;", "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy"), "3\n");

  // Wayland with nothing to reach is tried all the same when it is named,
  // though it would be passed over otherwise: the kit cannot start.
  Run wayland = run_bare("a=3 Da;", "SDL_VIDEODRIVER=wayland");
  EXPECT_EQ(wayland.result.out, "");
  EXPECT_EQ(wayland.result.status, 255);
  EXPECT_NE(wayland.err.find("qorvel: cannot start: video"), std::string::npos) << wayland.err;

  // The disk driver writes what would be heard into the file it is given.
  Run disk = run_bare("S0; a=3 Da;", "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk "
                                     "SDL_DISKAUDIOFILE='" + dir + "heard.raw'");
  EXPECT_EQ(disk.result.out, "3\n");
  EXPECT_EQ(disk.result.status, 0);
  EXPECT_TRUE(file_exists("heard.raw"));
}

}  // namespace
