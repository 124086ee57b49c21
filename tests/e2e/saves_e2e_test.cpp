// The built qorvel's data file against what a person's machine does to it: a
// kill while the program runs on after a write, and a file system that fills
// up. The cells written must be on disk when the write's command ends, and a
// write that fails is told on standard error while the run goes on unchanged.
// Not compared with the reference build: one run is killed from outside,
// and the other's small file system would not come along into a copy.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {

class SavesE2eTest : public E2eTest {
 protected:
  void TearDown() override {
    if (is_mounted) umount2((dir + "dt").c_str(), MNT_DETACH);
    E2eTest::TearDown();
  }

  // dir as the running qorvel names it: its own folder, links resolved.
  std::string real_dir() const {
    char resolved[PATH_MAX];
    if (realpath(dir.c_str(), resolved) == nullptr) return dir;
    return std::string(resolved) + "/";
  }

  bool is_mounted = false;
};

TEST_F(SavesE2eTest, AKillAfterAWriteKeepsIt) {
  // The box comes after the write; 2 s later, in the endless frame loop, the
  // process is killed, which no handler can catch.
  write_file("prog.txt", "a=11 a1=22 @:a F0; FW2; D1; [ GF; c=1 c]");
  mkdir((dir + "dt").c_str(), 0755);
  RunResult r = run_command(
      "cd '" + dir +
      "' && { SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./qorvel prog.txt < /dev/null "
      "> out.txt 2> /dev/null & pid=$!; "
      "n=0; until grep -q 1 out.txt 2> /dev/null || [ $n -ge 600 ]; do sleep 0.05; n=$((n+1)); done; "
      "sleep 2; kill -KILL $pid; wait $pid 2> /dev/null; echo $?; }");
  EXPECT_EQ(read_file("out.txt"), "1\n");
  EXPECT_EQ(r.out, "137\n") << "the run was not killed in its loop";
  EXPECT_EQ(read_file("dt/file0.dat"), std::string("\x0b\0\0\0\x16\0\0\0", 8));
}

TEST_F(SavesE2eTest, AFullFileSystemIsToldOncePerOpening) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a 64 KiB file system needs root";
  mkdir((dir + "dt").c_str(), 0755);
  if (mount("tmpfs", (dir + "dt").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here: " << std::strerror(errno);
  is_mounted = true;
  // 100,000 bytes into 64 KiB: the first write fails and is told, the next
  // ones to that file fail unsaid; another opening fails again and is told
  // again. The boxes are those of a run with room.
  write_file("prog.txt",
             "i=0 [ a(i=i i+1 k=i k<25000 k] @:a "
             "F0; FW25000; D1; FW1; FW25000; D2; F1; FW10; FW10; FC; D3;");
  RunResult r = run_command("cd '" + dir +
                            "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "
                            "./qorvel prog.txt < /dev/null 2> stderr.txt");
  expect_ending(r, "1\n2\n3\n");
  std::string data = real_dir() + "dt/file";
  EXPECT_EQ(read_file("stderr.txt"),
            "qorvel: cannot write " + data + "0.dat: No space left on device\n" +
                "qorvel: cannot write " + data + "1.dat: No space left on device\n");
}

}  // namespace
