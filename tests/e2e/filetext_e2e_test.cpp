// The built qorvel with data files and text tables beside it: cells written,
// sought and read back, the bytes on disk after each way a run ends, and
// table lines and numbers filled into the string buffer. Values come back
// through D and through a second data file, byte for byte.
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {

std::string cells(std::initializer_list<int32_t> values) {
  std::string s;
  for (int32_t v : values) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) s += static_cast<char>((u >> shift) & 0xFF);
  }
  return s;
}

class FileTextE2eTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    mkdir((dir + "dt").c_str(), 0755);
  }
};

TEST_F(FileTextE2eTest, WritesSeeksAndReadsCells) {
  RunResult r = run_program(
      "a=1;a1=2;a2=-1;F5;FW3;FS-3;a=0;a1=0;a2=0;FR3;\n"
      "@:b;FS-1;FR1;\n"  // the last cell once more, into b
      "@:a;F6;FW3;@:b;FW1;FC;\n"
      "Da;Da1;Da2;Db;\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1\n2\n-1\n-1\n");
  EXPECT_EQ(read_file("dt/file5.dat"), cells({1, 2, -1}));
  EXPECT_EQ(read_file("dt/file6.dat"), cells({1, 2, -1, -1}));
}

TEST_F(FileTextE2eTest, WrittenCellsReachTheDiskHoweverTheRunEnds) {
  struct Row {
    const char* program;
    const char* out;  // the boxes the run shows
  };
  const Row rows[] = {
      {"a=7;a1=-2;F5;FW2;", ""},  // the text ends, the file still open
      {"a=7;a1=-2;F5;FW2;Zq;", "Non code (pos=17): Zq;\n"},
      {"a=7;a1=-2;F5;FW2;F100;", "Error: File No Over = 100\n"},
  };
  for (const Row& row : rows) {
    expect_program(row.program, row.out);
    EXPECT_EQ(read_file("dt/file5.dat"), cells({7, -2}));
  }
}

TEST_F(FileTextE2eTest, FillsTheStringBufferFromATable) {
  write_file("dt/t3.dat", "Score: $ of $\r\n\r\n[$]\r\n");
  RunResult r = run_program(
      "a=TL3;a1=TB0;a2=TBS2;a3=TBI120;a4=TBI-5;a5=TBI1;a6=TB1;a7=TB9;\n"
      "F1;FW8;FC;\n"
      "Da;Da3;TX100%;\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "3\n3\n100%\n");
  // 3 lines; 13 bytes copied; '[$]' inserted (3), then its '$' filled with
  // 120 (3), the last '$' with -5 (2); none left (0); an empty line (0); a
  // line out of range is one blank (1).
  EXPECT_EQ(read_file("dt/file1.dat"), cells({3, 13, 3, 3, 2, 0, 0, 1}));
}

TEST_F(FileTextE2eTest, ReportsAMissingTable) {
  RunResult r = run_program("TL5;a=1;F1;FW1;");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Error: Text Open = 5\n");
  EXPECT_FALSE(file_exists("dt/file1.dat"));  // the run stopped at the error
}

}  // namespace
