// The system at its fixed limits, driven through the fake: the largest
// program, a full stack reached by a real program, argument texts cut at
// their limit, and paths longer than any room they pass through. Each case
// sits right at the limit or one past it, where an off-by-one would write
// past a buffer or lose a byte.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/host.h"
#include "core/loader.h"
#include "core/messages.h"
#include "tests/support/test_support.h"

namespace {

std::string g_probe_args;  // the argument text that the probe command last received

int32_t cmd_probe(InterpState* /*state*/, const char* args) {
  g_probe_args = args;
  return 0;
}

class LimitsTest : public QorvelTest {};

TEST_F(LimitsTest, LargestProgramBlanksOnlyItsSpareRoom) {
  // Each ending makes the cleaning blank the byte just behind the text: a
  // CR as the last byte, or a comment whose last byte is a lead byte.
  const std::string endings[] = {"\r", "//\x82", "//ab\x01"};
  for (const std::string& ending : endings) {
    SCOPED_TRACE(testing::PrintToString(ending));
    std::string source = std::string(MAX_PROGRAM_SIZE - ending.size(), 'x') + ending;
    ASSERT_EQ(load(source), 0);
    EXPECT_EQ(state->length, MAX_PROGRAM_SIZE - static_cast<int32_t>(ending.size()));
    EXPECT_EQ(state->program[state->length], 0);
    EXPECT_EQ(state->mem[0], 0);  // the memory right behind the buffer is untouched
  }
}

TEST_F(LimitsTest, LargestProgramRunsToItsLastByte) {
  // A command letter as the very last byte of a full-size program.
  auto boxes = run(std::string(MAX_PROGRAM_SIZE - 1, 'x') + "Z");
  EXPECT_EQ(boxes, std::vector<std::string>{"Non code (pos=1048573): xxZ"});
  EXPECT_EQ(state->pos, MAX_PROGRAM_SIZE);
}

TEST_F(LimitsTest, BlocksFillTheStackToItsLastEntry) {
  struct Row {
    std::string program;
    std::vector<std::string> boxes;
  } rows[] = {
      {std::string(STACK_SIZE, '['), {}},
      {std::string(STACK_SIZE + 1, '['), {"Error: Stack over", "Error(pos=262144): ["}},
      // The early-return scan pushes every '[' it passes, and goes on after the
      // refused one to the end of the text.
      {"." + std::string(STACK_SIZE, '['), {}},
      {"." + std::string(STACK_SIZE + 1, '['), {"Error: Stack over", "Error(pos=262144): [["}},
      // Calls of a defined subroutine that never returns.
      {"#1{#1}#1", {"Error: Stack over", "Error(pos=4): 1}#1"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.program.substr(0, 10));
    fake_reset();
    EXPECT_EQ(run(r.program), r.boxes);
    EXPECT_EQ(state->depth, STACK_SIZE);
  }
}

TEST_F(LimitsTest, ArgumentTextAtItsLimit) {
  const std::string a1022(1022, 'a');
  struct Row {
    std::string program;
    std::string args;  // what the command received
    int32_t x;         // x after the run: whether the statement behind ran
    std::vector<std::string> boxes;
  } rows[] = {
      // A two-byte character at byte 1,022 is copied whole: 1,024 bytes.
      {"Q" + a1022 + "\x82\xA0;x=5;", a1022 + "\x82\xA0", 5, {}},
      // Its second byte may be a ';', which then ends nothing.
      {"Q" + a1022 + "\x82;x=5;", a1022 + "\x82;", 5, {}},
      // At 1,023 one-byte characters the copy stops; the rest is read as
      // statements, and a two-byte character begins none.
      {"Q" + a1022 + "a\x82\xA0;x=5;", a1022 + "a", 0,
       {"Error(pos=1023): a\x82\xA0;x=5;"}},
      {"Q" + a1022 + "ax=5;", a1022 + "a", 5, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.program.substr(1020));
    fake_reset();
    g_probe_args.clear();
    state->handlers['Q' - 'A'] = cmd_probe;
    EXPECT_EQ(run(r.program), r.boxes);
    EXPECT_EQ(g_probe_args, r.args);
    EXPECT_EQ(var('x'), r.x);
  }
}

TEST_F(LimitsTest, ProgramPathsLongerThanTheirRooms) {
  // A path of 5,000 bytes fits no buffer of the system: the message is cut,
  // nothing is opened, and the load fails.
  std::string long_path(5000, 'p');
  EXPECT_EQ(load_program(state, long_path.c_str()), -1);
  ASSERT_EQ(fake().boxes.size(), 1u);
  EXPECT_EQ(fake().boxes[0], "Error: Not file [ " + long_path.substr(0, MESSAGE_ROOM - 19));

  // The same as a command line, without debug.ini: the question is cut too.
  fake_reset();
  EXPECT_EQ(host_main(long_path.c_str()), 0);
  ASSERT_EQ(fake().boxes.size(), 2u);
  EXPECT_EQ(fake().boxes[0].size(), static_cast<size_t>(ARG_TEXT_ROOM - 1));
  EXPECT_EQ(fake().boxes[0].rfind("Program file : ppp", 0), 0u);
}

TEST_F(LimitsTest, DeepFolderAndLongName) {
  // A program twelve folders of 200 bytes deep (2,400 bytes of path, far
  // past the 260 of the system's own folder) loads and is cleaned beside itself.
  std::string folder;
  for (int i = 0; i < 12; i++) {
    folder += std::string(200, static_cast<char>('a' + i)) + "/";
    ASSERT_EQ(mkdir((dir + folder).c_str(), 0755), 0);
  }
  write_file(folder + "p.txt", "x = 4");
  EXPECT_EQ(load_program(state, (folder + "p.txt").c_str()), 0);
  EXPECT_EQ(read_file(folder + "tmp_p.txt.txt"), "x=4");

  // A name of 252 bytes exists, but its cleaned name would not fit a folder
  // entry: the load fails without a message, as for an unwritable file.
  std::string name(248, 'n');
  name += ".txt";
  write_file(name, "x=1");
  EXPECT_EQ(load_program(state, name.c_str()), -1);
  EXPECT_TRUE(fake().boxes.empty());
}

TEST_F(LimitsTest, OwnFolderTooLongForTheSoundPaths) {
  // The folder fits its 260 bytes, but no sound path built on it fits its
  // room: every sound counts as missing, nothing is loaded from a cut path.
  write_file("debug.ini", "");
  std::string own = dir + std::string(250 - dir.size(), 'o') + "/";
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  fake().module_path = own + "qorvel";
  write_file("prog.txt", "x=1");
  EXPECT_EQ(host_main("prog.txt"), 0);
  EXPECT_EQ(std::string(g_module_dir), own);
  EXPECT_EQ(fake().count("load_sound"), 0);
  for (int32_t handle : g_sounds) ASSERT_EQ(handle, -1);
}

}  // namespace
