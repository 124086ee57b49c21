// The system at its fixed limits, driven through the fake: the largest
// program, a full stack reached by a real program, argument texts cut at
// their limit, paths longer than any room they pass through, very large
// tables, and files that are not what the system expects (a full disk, a
// folder or a named pipe in a file's place). Each limit case sits right at
// the limit or one past it, where an off-by-one would write past a buffer.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "commands/command_state.h"
#include "commands/data_file.h"
#include "commands/string_buffer.h"
#include "commands/text_table.h"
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

using LimitsTest = QorvelTest;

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

TEST_F(LimitsTest, TextTablesOf50Megabytes) {
  // Five million short lines, then one line of 50 MB with a placeholder at
  // its end: both load whole and their last line is reached.
  constexpr int32_t LINES = 5 * 1024 * 1024;
  std::string many;
  many.reserve(static_cast<size_t>(LINES) * 10);
  for (int32_t i = 0; i < LINES; i++) many += i == LINES - 1 ? "last line\n" : "a line   \n";
  write_file("dt/t0.dat", many);
  many.clear();
  write_file("dt/t1.dat", std::string(50 << 20, 'w') + "$");

  EXPECT_TRUE(run("n=TL0;TB5242879;b=TL1;TB0;TBI7;TBG0,0;").empty());
  EXPECT_EQ(var('n'), LINES);
  EXPECT_EQ(var('b'), 1);
  EXPECT_EQ(g_commands.string_buffer.length, (50 << 20) + 1);
  EXPECT_EQ(fake().count("draw_text 0,0,\"www"), 1);

  fake_reset();
  clear_text_table();
  EXPECT_TRUE(run("TL0;TB5242879;").empty());
  EXPECT_STREQ(g_commands.string_buffer.text(), "last line");
}

TEST_F(LimitsTest, DataFileOnAFullDisk) {
  // The disk takes 4,096 bytes: the cells beyond are lost without a message
  // (the write's result is not looked at), and the run goes on.
  mkdir((dir + "dt").c_str(), 0755);
  for (int i = 0; i < 2000; i++) set_var('a', i, i + 1);
  {
    FileSizeLimit full(4096);
    EXPECT_EQ(run("F1;FW2000;FS0;FW500;FC;D1;"), std::vector<std::string>{"1"});
  }
  std::string file = read_file("dt/file1.dat");
  EXPECT_EQ(file.size(), 4096u);
  EXPECT_EQ(file, std::string(reinterpret_cast<const char*>(state->mem), file.size()));
}

TEST_F(LimitsTest, DataFileThatCannotBeCreated) {
  struct Row {
    std::string name;
    std::string make;  // what stands in the way: "dt file" or "entry folder"
  } rows[] = {{"dt is a file", "dt file"}, {"file3.dat is a folder", "entry folder"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fake_reset();
    std::system(("rm -rf '" + dir + "dt'").c_str());
    if (r.make == "dt file") {
      write_file("dt", "");
    } else {
      mkdir((dir + "dt").c_str(), 0755);
      mkdir((dir + "dt/file3.dat").c_str(), 0755);
    }
    EXPECT_EQ(run("F3;FW5;"), std::vector<std::string>{"Error: File Open = 3"});
    EXPECT_EQ(g_commands.data_file.stream, nullptr);
  }
}

TEST_F(LimitsTest, NamedPipesInPlaceOfFilesAreNoFiles) {
  // Opening a pipe for reading waits for a writer that never comes: each
  // one must be refused as missing at once. A hang here ends the test
  // binary by the alarm.
  struct Row {
    std::string pipe;
    std::string program;
    std::vector<std::string> boxes;
  } rows[] = {
      {"prog.txt", "", {"Error: Not file [ prog.txt ]"}},
      {"dt/t0.dat", "TL0;", {"Error: Text Open = 0"}},
      {"dt/file1.dat", "F1;FR3;", {"Error: File Open = 1"}},
      // The cleaned file cannot be written: the load fails without a word.
      {"tmp_prog.txt.txt", "x=1", {}},
  };
  mkdir((dir + "dt").c_str(), 0755);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pipe);
    fake_reset();
    unlink((dir + r.pipe).c_str());  // a cleaned file of an earlier row
    ASSERT_EQ(mkfifo((dir + r.pipe).c_str(), 0644), 0);
    alarm(20);
    if (r.program.empty()) {
      EXPECT_EQ(load_program(state, r.pipe.c_str()), -1);
      EXPECT_EQ(fake().boxes, r.boxes);
    } else {
      EXPECT_EQ(run(r.program), r.boxes);
      EXPECT_EQ(var('x'), 0);
    }
    alarm(0);
    unlink((dir + r.pipe).c_str());
  }

  // At start-up a pipe in an image's or a sound's place is a missing one.
  fake_reset();
  write_file("debug.ini", "");
  write_file("prog.txt", "x=1");
  ASSERT_EQ(mkfifo((dir + "dt/G3.png").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir + "dt/S4.ogg").c_str(), 0644), 0);
  alarm(20);
  EXPECT_EQ(host_main("prog.txt"), 0);
  alarm(0);
  EXPECT_EQ(g_images[3], -1);
  EXPECT_EQ(g_sounds[4], -1);
}

}  // namespace
