// The cleaned file "tmp_<name>.txt" in places where it cannot be written as
// it should: a link to another file, a folder or a named pipe in its place, a
// name too long for the file system, a file-size limit below its size. No
// other file may change, and the user is told on standard error, in one line
// with the path and the reason, since no box says anything.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/e2e_support.h"

namespace {

class CleanedFileE2eTest : public E2eTest {
 protected:
  // Runs "./qorvel name" headless, with the command prefix before it; the
  // standard error lands in err.
  RunResult run_keeping_stderr(const std::string& name, const std::string& prefix = "") {
    RunResult r = run_here("", "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + prefix +
                                   " timeout 60 ./qorvel '" + name + "' < /dev/null 2> err.txt");
    err = read_file("err.txt");
    return r;
  }

  std::string err;
};

TEST_F(CleanedFileE2eTest, UnwritablePlacesStopTheRunAndSayWhy) {
  const std::string long_name = std::string(246, 'p') + ".txt";  // 250 bytes; tmp_ makes 258
  struct Row {
    std::string what, program, reason;
    void (*block)(const std::string& path);
  } rows[] = {
      {"a folder", "prog.txt", "Is a directory",
       [](const std::string& path) { mkdir(path.c_str(), 0755); }},
      {"a named pipe", "prog.txt", "not a regular file",
       [](const std::string& path) { mkfifo(path.c_str(), 0644); }},
      {"a link to another file", "prog.txt", "a symbolic link",
       [](const std::string& path) {
         if (symlink("other.txt", path.c_str()) != 0) ADD_FAILURE() << "no link";
       }},
      {"a name too long", long_name, "File name too long", [](const std::string&) {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    write_file(row.program, "D1;");
    write_file("other.txt", "not to be touched");
    std::string cleaned = "tmp_" + row.program + ".txt";
    row.block(dir + cleaned);
    RunResult r = run_keeping_stderr(row.program);
    expect_ending(r, "");  // nothing runs, no box
    EXPECT_EQ(err, "qorvel: cannot write " + cleaned + ": " + row.reason + "\n");
    EXPECT_EQ(read_file("other.txt"), "not to be touched");
    // Cleared for the next row; the name too long was never made.
    if (unlink((dir + cleaned).c_str()) != 0) rmdir((dir + cleaned).c_str());
  }
}

TEST_F(CleanedFileE2eTest, ALinkToAFolderIsNotFollowedEither) {
  // Through the link the file would be created inside the folder.
  mkdir((dir + "elsewhere").c_str(), 0755);
  ASSERT_EQ(symlink("elsewhere/made.txt", (dir + "tmp_prog.txt.txt").c_str()), 0);
  write_file("prog.txt", "D1;");
  expect_ending(run_keeping_stderr("prog.txt"), "");
  EXPECT_FALSE(file_exists("elsewhere/made.txt"));
  EXPECT_EQ(err, "qorvel: cannot write tmp_prog.txt.txt: a symbolic link\n");
}

TEST_F(CleanedFileE2eTest, AShortWriteIsToldAndTheRunGoesOn) {
  // A cleaned text of 3,003 bytes under a file-size limit of 1,024 bytes:
  // the file holds what fit, the program runs from memory all the same.
  std::string program = "D1;";
  for (int i = 0; i < 1000; i++) program += "x=1";
  write_file("big.txt", program);
  RunResult r = run_keeping_stderr("big.txt", "prlimit --fsize=1024");
  expect_ending(r, "1\n");
  EXPECT_EQ(err, "qorvel: cannot write tmp_big.txt.txt: File too large\n");
  EXPECT_EQ(read_file("tmp_big.txt.txt"), program.substr(0, 1024));
}

}  // namespace
