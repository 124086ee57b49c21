// The built qorvel stopped from outside while its data file holds buffered
// cells: stop signals, a standard output whose reader has gone, and a limit
// on the size of the files it writes. However the run ends, the cells that
// were written (within the limit) must be on disk byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {

// Cells 1, 2 and -1 in data file 5, as 'a=1 a1=2 a2=-1 @:a F5; FW3;' leaves them.
const std::string WRITE_THREE = "a=1 a1=2 a2=-1 @:a F5; FW3; ";
const std::string THREE_CELLS("\x01\0\0\0\x02\0\0\0\xff\xff\xff\xff", 12);

// Compares file contents without printing them whole: the sizes and the
// first byte that differs.
void expect_same_bytes(const std::string& got, const std::string& want) {
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) i++;
  EXPECT_TRUE(got == want) << got.size() << " bytes where " << want.size()
                           << " were expected; the first difference at byte " << i;
}

double seconds_now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class SignalsE2eTest : public E2eTest {
 protected:
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out_fd >= 0) close(out_fd);
    E2eTest::TearDown();
  }

  // Starts ./qorvel prog.txt in the folder with its standard output on a
  // pipe that the test reads. Not compared with the reference build: these
  // runs are stopped from outside at moments of the test's choosing. Every
  // signal has its default action in the child, whatever the test runner
  // inherited (a background shell ignores SIGQUIT and SIGINT). file_limit > 0
  // limits the size of files written.
  void start(const std::string& source, rlim_t file_limit = 0) {
    write_file("prog.txt", source);
    mkdir((dir + "dt").c_str(), 0755);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int sig = 1; sig < NSIG; sig++) signal(sig, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (file_limit > 0) {
        rlimit limit{file_limit, file_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      int in = open("/dev/null", O_RDONLY);
      int err = open((dir + "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (chdir(dir.c_str()) != 0 || in < 0 || err < 0) _exit(126);
      dup2(in, 0);
      dup2(fds[1], 1);
      dup2(err, 2);
      close(fds[0]);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl("./qorvel", "./qorvel", "prog.txt", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out_fd = fds[0];
  }

  // Reads standard output until it holds want, for at most 20 s.
  bool read_until(const std::string& want) {
    double deadline = seconds_now() + 20;
    while (out.find(want) == std::string::npos) {
      pollfd p{out_fd, POLLIN, 0};
      int left_ms = static_cast<int>((deadline - seconds_now()) * 1000);
      if (left_ms <= 0 || poll(&p, 1, left_ms) <= 0) return false;
      char buf[4096];
      ssize_t n = read(out_fd, buf, sizeof buf);
      if (n <= 0) return false;
      out.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  // Reads standard output until its end, for at most 20 s.
  void read_to_end() {
    read_until(std::string(1, '\0'));  // never printed: stops at the end
  }

  // Waits up to `seconds` for the process to end; its wait status, or -1
  // when it was still running (it is then killed).
  int wait_end(double seconds) {
    double deadline = seconds_now() + seconds;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (seconds_now() > deadline) return -1;
      usleep(10000);
    }
    pid = -1;
    return status;
  }

  // A normal end: exit status 0, not killed by a signal.
  static void expect_normal_end(int status) {
    ASSERT_NE(status, -1) << "still running";
    EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  pid_t pid = -1;
  int out_fd = -1;
  std::string out;
};

TEST_F(SignalsE2eTest, StopSignalsEndTheRunThroughTheTeardown) {
  // The three cells sit in the data file's buffer when the signal comes,
  // in a busy loop or in a frame wait of 4 s; the run ends within a few
  // seconds, normally, and the cells are on disk.
  const struct {
    const char* name;
    int signal;
  } signals[] = {{"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
  const std::string loops[] = {"D1; [ c=1 c]", "GW4000; D1; [ GF; c=1 c]"};
  for (const auto& sig : signals) {
    for (const std::string& loop : loops) {
      SCOPED_TRACE(std::string(sig.name) + " during " + loop);
      out.clear();
      start(WRITE_THREE + loop);
      ASSERT_TRUE(read_until("1\n")) << out;
      usleep(100000);  // well inside the loop, or the wait
      double sent = seconds_now();
      kill(pid, sig.signal);
      expect_normal_end(wait_end(10));
      EXPECT_LT(seconds_now() - sent, 3.0);
      EXPECT_EQ(out, "1\n");
      expect_same_bytes(read_file("dt/file5.dat"), THREE_CELLS);
      close(out_fd);
      out_fd = -1;
    }
  }
}

TEST_F(SignalsE2eTest, BoxLinesReachAFullPipeWholeThroughAStopSignal) {
  // Numbered boxes into a pipe that is not read until it is full, so that
  // the signal comes while a line waits for room. Once the pipe is read,
  // the lines are all there, whole and in order, and the one that waited is
  // the last: none is dropped or cut, and no box follows the signal.
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (int sig : signals) {
    SCOPED_TRACE(strsignal(sig));
    out.clear();
    start(WRITE_THREE + "i=0 [ Di; i+1 c=1 c]");
    // Full: the pipe holds all but the room of a line (a line waits for a
    // page of its own), and no more for 200 ms.
    const int capacity = fcntl(out_fd, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 64);
    int held = -1, steady_ms = 0;
    for (int waited_ms = 0; steady_ms < 200 && waited_ms < 20000; waited_ms += 10) {
      usleep(10000);
      int now = 0;
      ASSERT_EQ(ioctl(out_fd, FIONREAD, &now), 0);
      steady_ms = now == held && now > capacity - 64 ? steady_ms + 10 : 0;
      held = now;
    }
    ASSERT_GT(held, capacity - 64) << "the pipe did not fill";
    kill(pid, sig);
    read_to_end();
    expect_normal_end(wait_end(10));
    std::string expected;
    for (int i = 0; expected.size() <= static_cast<size_t>(held); i++)
      expected += std::to_string(i) + "\n";
    EXPECT_EQ(out.size(), expected.size()) << "the pipe held " << held << " bytes";
    EXPECT_TRUE(out == expected) << "the output differs from the lines 0 to the one that waited";
    expect_same_bytes(read_file("dt/file5.dat"), THREE_CELLS);
    close(out_fd);
    out_fd = -1;
  }
}

TEST_F(SignalsE2eTest, AFrameWaitWithoutASignalKeepsItsLength) {
  // Three waits of 250 ms before the box: however the wait watches for a
  // close or a signal, it must not come back early.
  double started = seconds_now();
  start("GW250; GF; GF; GF; D1;");
  ASSERT_TRUE(read_until("1\n"));
  EXPECT_GE(seconds_now() - started, 0.75);
  expect_normal_end(wait_end(20));
}

TEST_F(SignalsE2eTest, BoxesIntoAPipeWhoseReaderHasGone) {
  // As with '| head -c 1': the reader takes one byte and goes; the boxes
  // after it are not shown, and the run goes on to write its fourth cell.
  start(WRITE_THREE + "i=0 [ Di; i+1 c=i c<30000 c] a=9 FW1;");
  ASSERT_TRUE(read_until("0"));
  close(out_fd);
  out_fd = -1;
  expect_normal_end(wait_end(60));
  expect_same_bytes(read_file("dt/file5.dat"), THREE_CELLS + std::string("\x09\0\0\0", 4));
}

TEST_F(SignalsE2eTest, WritesPastTheFileSizeLimitFail) {
  // Cells 0 to 999 written three times (12,000 bytes) under a limit of
  // 10,000 bytes: what fits within the limit is on disk, the rest is lost
  // as a failed write is, and the run goes on to its box.
  start("i=0 [ a(i=i i+1 k=i k<1000 k] @:a F5; FW1000; FW1000; FW1000; D7;", 10000);
  expect_normal_end(wait_end(60));
  read_until("7\n");
  EXPECT_EQ(out, "7\n");
  std::string expected;
  for (int32_t i = 0; i < 2500; i++) {
    int32_t cell = i % 1000;
    for (int b = 0; b < 4; b++) expected += static_cast<char>((cell >> (8 * b)) & 0xff);
  }
  expect_same_bytes(read_file("dt/file5.dat"), expected);
}

}  // namespace
