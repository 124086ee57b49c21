// The built qorvel on bad files and at its limits: assets that are not what
// their names say, a missing dt folder, program files too large or out of
// reach, and a command line longer than any buffer. Each must end with a
// message or quietly, never with a crash.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {

constexpr size_t MAX_SIZE = 1048576;  // the largest program file

class LimitsE2eTest : public E2eTest {
 protected:
  // Runs prog.txt as run_program does and gives the peak resident memory of
  // the run in kilobytes, -1 when it did not end normally. Not compared with
  // the reference build: what counts is the memory.
  long peak_memory_kb(const std::string& source) {
    write_file("prog.txt", source);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // Under the address sanitizer freed memory would wait in quarantine.
      setenv("ASAN_OPTIONS", "quarantine_size_mb=0:detect_leaks=0", 1);
      if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("/dev/null", "w", stdout) ||
          !std::freopen("/dev/null", "w", stderr))
        _exit(126);
      execl("./qorvel", "./qorvel", "prog.txt", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
  }
};

TEST_F(LimitsE2eTest, CorruptAssetsAreMissingAssets) {
  // A PNG cut after its header, an Ogg page of noise, an MP3 of a tag and
  // nothing else: image 0 and sound 0 do not load, the music does not play,
  // and the program runs to its end.
  write_file("dt/G0.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x10\0", 20));
  write_file("dt/S0.ogg", "OggS" + std::string(200, '\x7f'));
  write_file("dt/M0.mp3", "ID3\x04" + std::string(100, '\xff'));
  write_file("dt/G1.png", "");
  RunResult r = run_program("x=10y=10 G0; G1; S0; SL0; SM0; GF; D5; SS0; SM-1; D6;");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "5\n6\n");
}

TEST_F(LimitsE2eTest, ScreenSizeChangesDoNotGrowTheMemory) {
  // Each accepted change loads every image again; the textures of the old
  // screen must go, or a program that changes the size in its loop grows by
  // the size of its images each time (here 1 MB) until memory runs out.
  mkdir((dir + "dt").c_str(), 0755);
  if (std::system(("convert -size 512x512 xc:red '" + dir + "dt/G5.png'").c_str()) != 0)
    GTEST_SKIP() << "ImageMagick's convert is missing";
  const std::string loop = "i=0 [ GS640,480; G5; GS641,481; G5; i+1 c=i c<N c] D1;";
  auto with_count = [&](const std::string& n) {
    std::string program = loop;
    program.replace(program.find('N'), 1, n);
    return program;
  };
  long few = peak_memory_kb(with_count("2"));
  long many = peak_memory_kb(with_count("100"));
  ASSERT_GT(few, 0);
  ASSERT_GT(many, 0);
  EXPECT_LT(many - few, 64 * 1024) << "200 changes of size grew the memory from " << few
                                   << " kB to " << many << " kB";
}

TEST_F(LimitsE2eTest, NamedPipeInPlaceOfTheMusic) {
  // The mixer would wait for ever for a writer to the pipe; no music plays.
  mkdir((dir + "dt").c_str(), 0755);
  ASSERT_EQ(mkfifo((dir + "dt/M0.mp3").c_str(), 0644), 0);
  RunResult r = run_program("SM0; D1;");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1\n");
}

TEST_F(LimitsE2eTest, MissingDtFolder) {
  // No images, sounds, music, tables or data files: drawing and playing do
  // nothing, a table line is one blank, and only the two loads that must
  // find their file end the run with a message.
  struct Row {
    std::string program;
    std::string out;
  } rows[] = {
      {"G0; S0; SL3; SM3; TB0; n=TBI5; TBG0,0; D1; Dn;", "1\n0\n"},
      {"TL0; D1;", "Error: Text Open = 0\n"},
      {"F3; D1;", "Error: File Open = 3\n"},
  };
  for (const Row& r : rows) {
    expect_program(r.program, r.out);
  }
}

TEST_F(LimitsE2eTest, ProgramFilesThatCannotRun) {
  struct Row {
    std::string name;
    std::string args;
    std::string out;
  } rows[] = {
      {"too large", "big.txt", "Error: File size (1048577 / 1048576)\n"},
      {"at the limit", "full.txt", "7\n"},
      {"cleaned file blocked by a folder", "blocked.txt", ""},
      {"a folder", "dt", "Error: Not file [ dt ]\n"},
  };
  write_file("big.txt", std::string(MAX_SIZE + 1, ' '));
  write_file("full.txt", "D7;" + std::string(MAX_SIZE - 3, ' '));
  write_file("blocked.txt", "D1;");
  mkdir((dir + "tmp_blocked.txt.txt").c_str(), 0755);
  mkdir((dir + "dt").c_str(), 0755);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    expect_ending(run_args(r.args), r.out);
  }
}

TEST_F(LimitsE2eTest, CommandLineLongerThanEveryBuffer) {
  // 5,000 bytes of path: the file cannot be opened, and the message shows
  // as much of the path as its room holds.
  std::string path(5000, 'p');
  RunResult r = run_args(path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Error: Not file [ ppp", 0), 0u);
  EXPECT_LT(r.out.size(), 1100u);
}

TEST_F(LimitsE2eTest, ExtremeValuesReachTheBackendSafely) {
  // Sizes, positions, colours, scales and numbers at the ends of the 32-bit
  // range, and bytes that are no Shift-JIS, passed on to the real backend:
  // each program must go on to its last statement.
  write_file("dt/G0.png", std::string("\x89PNG\r\n\x1a\n", 8));
  const std::string rows[] = {
      "GS0,0; GC; GF;",
      "GS-1,-1; GC; GF;",
      "GS100000,100000; GC; GF;",
      "GS2147483647,2147483647; GC; GF;",
      "x=0 y=0 x1=2147483647 y1=2147483647 GB; GF;",
      "x=-2147483648 y=-2147483648 x1=-1 y1=-1 GB; GP; G0; GF;",
      "x=2147483647 r=-1 g=99999 b=-2147483648 GP; GB; GC; GF;",
      "GM2147483647; GT2147483647,2147483647,\"x\"; G0,2147483647,2147483647; GF;",
      "GM-2147483648; GT1,1,\"abc\\n\\n\\n\"; GF;",
      "GA1,-5; GA1,99999; GA7,7; GC; GF;",
      "GT0,0,\"\xff\xfe\x80\x81\xa0\xe0x\"; GF;",
      "GW-1; GF; GW2147483647;",
      "SM2147483647; SM0; SM-5; S999; SL999; SS999;",
  };
  for (const std::string& program : rows) {
    expect_program(program + " D1;", "1\n");
  }
}

}  // namespace
