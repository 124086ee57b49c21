// The built qorvel drawing without ever flipping, headless under a memory
// limit: its resident memory, sampled from /proc, must stay flat, and a
// SIGTERM must end it at once with the status of a normal end.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/e2e/e2e_support.h"
#include "tests/support/png_bytes.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Resident memory of the process in kilobytes; -1 once it is gone.
long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      long kb = -1;
      status >> kb;
      return kb;
    }
  return -1;
}

class RenderMemoryE2e : public E2eTest {
 protected:
  // Starts ./qorvel prog.txt in the folder, headless, limited to 3 GB of
  // address space and a minute of CPU so that a fault cannot take the machine.
  // Not compared with the reference build: the run lasts until it is
  // signalled, and what counts is its memory.
  pid_t start(const std::string& program) {
    write_file("prog.txt", program);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execlp("prlimit", "prlimit", "--as=3000000000", "--cpu=60", "./qorvel", "prog.txt",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  // The exit status once the process ends within the time given, else -1
  // (and the process is killed).
  static int wait_for_end(pid_t pid, milliseconds limit) {
    Clock::time_point end = Clock::now() + limit;
    int raw = 0;
    while (Clock::now() < end) {
      if (waitpid(pid, &raw, WNOHANG) == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      std::this_thread::sleep_for(milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
    return -1;
  }
};

TEST_F(RenderMemoryE2e, DrawingWithoutAFlipKeepsMemoryFlatAndSigtermEndsAtOnce) {
  write_file("dt/G0.png", png_bytes::png(8, 8, true));
  const char* programs[] = {
      "[ GC; GB; c=1 c]",                            // screen fills
      "x=3 y=4 x1=30 y1=20 r=255 [ GB; GP; c=1 c]",  // boxes and pixels
      "[ GT1,1,\"x\"; c=1 c]",                       // one cached text
      "[ G0,5,5; c=1 c]",                            // an image
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    std::remove((dir + "tmp_prog.txt.txt").c_str());
    pid_t pid = start(program);
    ASSERT_GT(pid, 0);
    // The cleaned program is written just before the first statement: from
    // then on, however slow the start on a busy machine, the loop runs.
    for (int i = 0; i < 1000 && !file_exists("tmp_prog.txt.txt"); i++)
      std::this_thread::sleep_for(milliseconds(10));
    std::this_thread::sleep_for(milliseconds(300));
    long first = resident_kb(pid), highest = first;
    for (int i = 0; i < 10; i++) {
      std::this_thread::sleep_for(milliseconds(250));
      highest = std::max(highest, resident_kb(pid));
    }
    EXPECT_GT(first, 0) << "the run ended early";
    // Queued drawing grew by well over 50 MB a second; a bounded queue
    // leaves only the noise of the allocator.
    EXPECT_LT(highest - first, 32 * 1024) << first << " kB, then " << highest << " kB";
    EXPECT_LT(highest, 300 * 1024);

    Clock::time_point sent = Clock::now();
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_for_end(pid, milliseconds(5000)), 0);
    long waited_ms = std::chrono::duration_cast<milliseconds>(Clock::now() - sent).count();
    EXPECT_LT(waited_ms, 2000);
  }
}

}  // namespace
