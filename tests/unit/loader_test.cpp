// Reading, cleaning and the cleaned file.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/loader.h"
#include "tests/support/test_support.h"

using LoaderTest = QorvelTest;

TEST_F(LoaderTest, Cleaning) {
  struct Row {
    std::string source, cleaned;
  } rows[] = {
      {"x = 1 2", "x=12"},
      {"x=1 ; y=2", "x=1y=2"},
      {"x=1;y=2", "x=1;y=2"},
      {";;x", ";;x"},
      {"x=1\r\ny=2", "x=1y=2"},
      {"x=1\ry=2", "x=1=2"},              // a lone CR takes the next byte with it
      {"x=1\t// note\r\ny=2", "x=1y=2"},
      {"D \"a//b\";\nx=1", "D \"a      x=1"},  // the comment takes the closing quote and ';'

      {"x=1 //\x82\ny=2\nz=3", "x=1z=3"}, // a lead byte at a comment's end takes the LF
      {"x=1 //\x01\r\ny=2", "x=1y=2"},    // ... or the CR, and the LF still ends it
      {"A 1 ;  B 2 ;", "A 1 ;B 2 ;"},
      {"GC; D x;", "GC;D x;"},
      {"x=1; ;", "x=1;"},
      {"x = 1 GT 1,2", "x=1GT 1,2"},
      {"  x", "x"},
      {"", ""},
      {"a/b", "a/b"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.source);
    ASSERT_EQ(load(r.source), 0);
    EXPECT_EQ(std::string(state->program, static_cast<size_t>(state->length)), r.cleaned);
    EXPECT_EQ(state->program[state->length], 0);
    EXPECT_EQ(state->pos, 0);
    EXPECT_EQ(read_file("tmp_prog.txt.txt"), r.cleaned);
  }
}

TEST_F(LoaderTest, SizeLimit) {
  ASSERT_EQ(load(std::string(MAX_PROGRAM_SIZE - 1, 'x') + "1"), 0);
  EXPECT_EQ(state->length, MAX_PROGRAM_SIZE);
  EXPECT_TRUE(fake().boxes.empty());
  EXPECT_EQ(load(std::string(MAX_PROGRAM_SIZE + 1, 'x')), -1);
  EXPECT_EQ(fake().boxes, std::vector<std::string>{"Error: File size (1048577 / 1048576)"});
  EXPECT_EQ(state->length, 0);
}

TEST_F(LoaderTest, Failures) {
  EXPECT_EQ(load_program(state, "missing.txt"), -1);
  EXPECT_EQ(load_program(state, "\"quoted.txt\""), -1);
  EXPECT_EQ(fake().boxes, (std::vector<std::string>{"Error: Not file [ missing.txt ]",
                                                    "Error: Not file [ \"quoted.txt\" ]"}));
  fake().boxes.clear();

  fake().fail_file_read = true;
  EXPECT_EQ(load("x=1"), -1);
  fake().fail_file_read = false;
  fake().forced_file_size = -1;  // a size that cannot be told
  EXPECT_EQ(load("x=1"), -1);
  EXPECT_EQ(state->length, 0);
  fake().forced_file_size = -2;
  EXPECT_TRUE(fake().boxes.empty());
  EXPECT_EQ(state->error, 0);
}

TEST_F(LoaderTest, UnwritableCleanedFileFailsWithoutAMessage) {
  // A folder of that name can be neither truncated nor created, even by root.
  mkdir((dir + "tmp_prog.txt.txt").c_str(), 0755);
  EXPECT_EQ(load("x = 1"), -1);
  EXPECT_TRUE(fake().boxes.empty());
  EXPECT_EQ(state->length, 3);  // the cleaned length stays
}

TEST_F(LoaderTest, CleanedFileIsTruncatedAndLiesBesideTheProgram) {
  write_file("sub/tmp_p.txt.txt", std::string(100, 'z'));
  write_file("sub/p.txt", "a = 1");
  ASSERT_EQ(load_program(state, (dir + "sub/p.txt").c_str()), 0);
  EXPECT_EQ(read_file("sub/tmp_p.txt.txt"), "a=1");
}

TEST_F(LoaderTest, ErrorPositionsCountInTheCleanedText) {
  auto boxes = run("x = 1\r\n  y = 2\r\n  ,\r\n");
  EXPECT_EQ(boxes, std::vector<std::string>{"Error(pos=5): 2,"});
}
