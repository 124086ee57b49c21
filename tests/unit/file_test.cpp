// The F command: the cells' bytes on disk, seeks and reads back, the bounds
// and messages, the open file's life across forms, and the failed writes and
// moves told on standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/command_state.h"
#include "commands/data_file.h"
#include "core/host.h"
#include "tests/support/test_support.h"

namespace {

class FileTest : public QorvelTest {
 protected:
  void SetUp() override {
    QorvelTest::SetUp();
    mkdir((dir + "dt").c_str(), 0755);
  }
};

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

TEST_F(FileTest, WritesLittleEndianCellsThatReachTheDisk) {
  struct Row {
    const char* program;
    std::string file5;  // dt/file5.dat as the program leaves it, read while still open
  };
  const Row rows[] = {
      {"a=1;a1=2;a2=-1;F5;FW3;FC;",
       bytes({1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"a=-2147483647;a-1;a1=305419896;F5;FW2;FC;",
       bytes({0, 0, 0, 0x80, 0x78, 0x56, 0x34, 0x12})},
      // Each write is in the file when its command ends, the file still open.
      {"a=7;F5;FW1;", bytes({7, 0, 0, 0})},
      {"a=7;a1=8;F5;FW2;FS-2;FR1;a=9;FW1;", bytes({7, 0, 0, 0, 9, 0, 0, 0})},
      {"a=1;F5;FW1;F6;", bytes({1, 0, 0, 0})},
      {"a=7;F5;FW1;FS0;", bytes({7, 0, 0, 0})},
      {"a=7;F5;FW1;FS-5;", bytes({7, 0, 0, 0})},
      // Opening empties the file again.
      {"a=1;F5;FW3;F5;", ""},
      // A seek past the end leaves a gap of zero bytes.
      {"a=9;F5;FS2;FW1;FC;", bytes({0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0})},
      // A write after a seek back overwrites in place.
      {"a=1;a1=2;F5;FW2;FS-2;a=-2;FW1;FC;", bytes({0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0})},
      // A count of 0, and a negative count that passes the bound, move nothing.
      {"a=1;F5;FW1;FW0;@>5;FW-3;FR-2;FC;", bytes({1, 0, 0, 0})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    fake_reset();
    EXPECT_TRUE(run(row.program).empty());
    EXPECT_EQ(state->error, 0);
    EXPECT_EQ(read_file("dt/file5.dat"), row.file5);
    EXPECT_EQ(fake().count("report_file_failure"), 0);
    close_data_file();
  }
}

TEST_F(FileTest, ReadsCellsBack) {
  struct Row {
    const char* program;
    int32_t a0, a1, a2;
  };
  const Row rows[] = {
      {"a=1;a1=2;a2=-1;F5;FW3;FS-3;a=0;a1=0;a2=0;FR3;", 1, 2, -1},
      // A read straight after a write goes on from the write's end.
      {"a=5;a1=6;F5;FW2;FS-2;FW1;FR1;", 6, 6, 0},
      // A write straight after a read goes on from the read's end.
      {"a=5;a1=6;F5;FW2;FS-2;FR1;a=7;FW1;FS-2;FR2;", 5, 7, 0},
      // A short read fills only the cells the file holds.
      {"a=4;F5;FW1;FS-1;a=0;a1=99;a2=98;FR3;", 4, 99, 98},
      {"a=1;a1=2;F1;FR10;", 1, 2, 0},
      // A seek to before the start fails and leaves the position where it was.
      {"a=1;a1=2;F5;FW2;FS-1;FS-5;a=0;FR1;", 2, 2, 0},
      // With no file open FR, FW and FS do nothing and say nothing.
      {"a=1;FW1;FS1;FR1;a1=3;", 1, 3, 0},
      {"a=1;F5;FW1;FC;FR1;a1=3;", 1, 3, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    fake_reset();
    EXPECT_TRUE(run(row.program).empty());
    EXPECT_EQ(state->error, 0);
    EXPECT_EQ(var('a', 0), row.a0);
    EXPECT_EQ(var('a', 1), row.a1);
    EXPECT_EQ(var('a', 2), row.a2);
    EXPECT_EQ(fake().count("report_file_failure"), 0);  // a move before the start is not told
    close_data_file();
  }
}

TEST_F(FileTest, ReadsIntoTheCellsFromThePointerAndGivesZero) {
  run("b=11;b1=12;F5;@:b;FW2;FS-2;@:c;x=9;x=FR2;");
  EXPECT_EQ(state->error, 0);
  EXPECT_EQ(var('c', 0), 11);
  EXPECT_EQ(var('c', 1), 12);
  EXPECT_EQ(var('x'), 0);
}

TEST_F(FileTest, NamesTheFileInPlainDecimal) {
  EXPECT_TRUE(run("F07;F-;").empty());
  EXPECT_TRUE(file_exists("dt/file7.dat"));
  EXPECT_TRUE(file_exists("dt/file0.dat"));
  EXPECT_NE(g_commands.data_file.stream, nullptr);
}

TEST_F(FileTest, RefusesAndReports) {
  struct Row {
    const char* program;
    std::vector<std::string> boxes;
    int error;
    bool is_open;  // a data file is open afterwards
  };
  const Row rows[] = {
      {"F5;F100;", {"Error: File No Over = 100"}, 1, true},
      {"F5;F-1;", {"Error: File No Over = -1"}, 1, true},
      {"F5;FR26000;", {"Error: File Read Over = 26000"}, 1, true},
      {"F5;FW26000;", {"Error: File Write Over = 26000"}, 1, true},
      {"F5;@>3;FR-5;", {"Error: File Read Over = -5"}, 1, true},
      {"F5;@>25999;FW1;", {"Error: File Write Over = 1"}, 1, true},
      {"F5;@>25999;FW0;", {}, 0, true},
      // The bound is checked before anything else, an open file or not.
      {"FR26000;", {"Error: File Read Over = 26000"}, 1, false},
      {"F;", {"Error(pos=0): F;"}, 1, false},
      {"FX;", {"Error(pos=0): FX;"}, 1, false},
      {"FR;", {"Error(pos=0): FR;"}, 1, false},
      {"a=1;F5;FS;", {"Error(pos=6): ;FS;"}, 1, true},
      {"F5;FX7;a=1;", {"7"}, 0, true},
      {"FX5%d;", {"5%d"}, 0, false},
      {"F5;FC1;", {"1"}, 0, true},
      {"F5;FC;FC;", {}, 0, false},
      {"F5;FC,;", {}, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    fake_reset();
    EXPECT_EQ(run(row.program), row.boxes);
    EXPECT_EQ(state->error, row.error);
    EXPECT_EQ(g_commands.data_file.stream != nullptr, row.is_open);
    close_data_file();
  }
}

TEST_F(FileTest, RefusedTransfersLeaveMemoryAndFile) {
  run("a=1;F5;FW1;FS-1;a=5;@>3;FR-5;");
  EXPECT_EQ(var('a'), 5);
  close_data_file();
  EXPECT_EQ(read_file("dt/file5.dat"), bytes({1, 0, 0, 0}));
}

TEST_F(FileTest, ReadsAtMostUpToCell25998) {
  set_program("F5;FW25999;FS-25999;");
  for (int i = 0; i < MEM_CELLS; i++) state->mem[i] = i + 1;
  run_statements(state);
  set_program("FR25999;");
  for (int i = 0; i < MEM_CELLS; i++) state->mem[i] = -1;
  run_statements(state);
  EXPECT_EQ(state->error, 0);
  EXPECT_EQ(state->mem[0], 1);
  EXPECT_EQ(state->mem[25998], 25999);
  EXPECT_EQ(state->mem[25999], -1);
  close_data_file();
  EXPECT_EQ(read_file("dt/file5.dat").size(), 25999u * 4);
}

TEST_F(FileTest, AFailedOpenClosesTheOpenFileAndLeavesNone) {
  EXPECT_TRUE(run("F5;").empty());
  ASSERT_NE(g_commands.data_file.stream, nullptr);
  ASSERT_EQ(std::system(("rm -rf '" + dir + "dt'").c_str()), 0);
  fake_reset();
  EXPECT_EQ(run("F3;"), std::vector<std::string>{"Error: File Open = 3"});
  EXPECT_EQ(state->error, 1);
  EXPECT_EQ(g_commands.data_file.stream, nullptr);
}

TEST_F(FileTest, TellsAFailedWriteOncePerOpening) {
  // FW3 keeps 8 of its 12 bytes; the next write to that file fails unsaid, the
  // run reads back what the file holds and goes on; another opening gets its
  // own line. The program is not loaded from a file, which the limit would cut.
  set_program("a=1;a1=2;a2=3;F5;FW3;FW1;FS-2;a=0;a1=0;a2=9;FR3;F6;FW3;FW3;b=4;");
  {
    FileSizeLimit limit(8);
    run_statements(state);
  }
  EXPECT_TRUE(fake().boxes.empty());
  EXPECT_EQ(state->error, 0);
  EXPECT_EQ(var('a', 0), 1);
  EXPECT_EQ(var('a', 1), 2);
  EXPECT_EQ(var('a', 2), 9);
  EXPECT_EQ(var('b'), 4);
  EXPECT_EQ(fake().with_prefix("report_file_failure"),
            (std::vector<std::string>{"report_file_failure " + dir + "dt/file5.dat: File too large",
                                      "report_file_failure " + dir + "dt/file6.dat: File too large"}));
  EXPECT_EQ(read_file("dt/file5.dat"), bytes({1, 0, 0, 0, 2, 0, 0, 0}));
}

TEST_F(FileTest, TellsAMovePastTheLargestFileOnce) {
  // Some 16,500 moves of 2 GiB pass 2^45 bytes, which the file system must refuse.
  int probe = open("probe", O_RDWR | O_CREAT, 0644);
  ASSERT_GE(probe, 0);
  off_t far = lseek(probe, static_cast<off_t>(1) << 45, SEEK_SET);
  close(probe);
  if (far >= 0) GTEST_SKIP() << "the file system of " << dir << " takes a position of 2^45 bytes";
  EXPECT_TRUE(run("F5;i=0;[FS536870911;i+1;c=i;c<16500;c]b=4;").empty());
  EXPECT_EQ(state->error, 0);
  EXPECT_EQ(var('b'), 4);
  EXPECT_EQ(fake().with_prefix("report_file_failure"),
            std::vector<std::string>{"report_file_failure " + dir + "dt/file5.dat: File too large"});
}

}  // namespace
