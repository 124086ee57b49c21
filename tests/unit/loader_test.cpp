// Reading, cleaning and the cleaned file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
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

TEST_F(LoaderTest, UnwritableCleanedFileFailsWithoutABoxButSaysWhy) {
  // A folder of that name can be neither truncated nor created, even by root.
  mkdir((dir + "tmp_prog.txt.txt").c_str(), 0755);
  EXPECT_EQ(load("x = 1"), -1);
  EXPECT_TRUE(fake().boxes.empty());
  EXPECT_EQ(state->length, 3);  // the cleaned length stays
  EXPECT_EQ(fake().calls.back(), "report_file_failure tmp_prog.txt.txt: Is a directory");
}

TEST_F(LoaderTest, NamedPipeWithAReaderIsNoPlaceForTheCleanedText) {
  ASSERT_EQ(mkfifo((dir + "tmp_prog.txt.txt").c_str(), 0644), 0);
  int reader = open((dir + "tmp_prog.txt.txt").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(load("x = 1"), -1);
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0);  // nothing was written into it
  close(reader);
  EXPECT_EQ(fake().calls.back(), "report_file_failure tmp_prog.txt.txt: not a regular file");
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

namespace {

// Pass 2 as it was first written: each run of blanks is closed at once by
// moving the rest of the text down. Quadratic, and plainly right: the
// one-pass version must give the same bytes and the same length.
void remove_blanks_by_moving(InterpState* state) {
  char* t = state->program;
  int32_t i = 0;
  while (i < state->length) {
    char c = t[i];
    if (c >= 'A' && c <= 'Z') {
      state->pos = i;
      if (!state->skip_past(';')) return;
      i = state->pos;
    } else if (c == ' ') {
      int32_t j = i;
      while (j < state->length && (t[j] == ' ' || t[j] == ';')) j++;
      if (j >= state->length) {
        state->length = i;
        return;
      }
      std::memmove(t + i, t + j, static_cast<size_t>(state->length - j));
      state->length -= j - i;
    } else {
      i += 1;
    }
  }
}

}  // namespace

TEST_F(LoaderTest, OnePassRemovalMatchesMovingTheRestAtEachRun) {
  auto cleaned = [&](const std::string& text, void (*pass)(InterpState*)) {
    set_program(text);
    pass(state);
    return std::string(state->program, static_cast<size_t>(state->length));
  };
  auto check = [&](const std::string& text) {
    SCOPED_TRACE(::testing::PrintToString(text));
    std::string expected = cleaned(text, remove_blanks_by_moving);
    EXPECT_EQ(cleaned(text, remove_blanks), expected);
  };
  const std::string table[] = {
      "",
      " ",
      "   x  =  1   y = 2   ",
      " ; ;; x=1 ;;; ; y=2 ;",
      ";x; ;y;",
      "D \"a  b ; c\" ;  x = 1",        // blanks and ';' inside quotes stay
      "GT1,2,\"unclosed  ;  ",          // a quote left open runs to the end
      "D\"\";;  D\"\"\" ; \" ;",
      "x=1 GT 1,2",                      // a command without its ';'
      "x=\x82 \x82\x81 ;y=\x81;",        // lead bytes before blanks and ';'
      "D\x82; x; ;",                     // a lead byte hides the ';' after it
      "D\x82;; x ;",
      "A B C ; ; D ;",
      std::string("x=1 \0 y\0;", 10),  // zero bytes are ordinary bytes here
      "x=1" + std::string(1000, ' '),
      std::string(300, ' ') + "x" + std::string(300, ';'),
  };
  for (const std::string& text : table) check(text);

  // Random texts over the bytes that matter to the pass.
  const char alphabet[] = {' ', ' ', ' ', ';', ';', 'A', 'G', 'x', '1', '"', '\x82', '\xa0', '\0'};
  std::mt19937 random(14);
  for (int n = 0; n < 3000; n++) {
    std::string text(random() % 80, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    check(text);
    if (HasFailure()) break;  // one counter-example is enough to read
  }
}
