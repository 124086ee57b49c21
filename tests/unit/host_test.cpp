// Start-up, the window question, the main loop's message pump and teardown.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/host.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

class HostTest : public QorvelTest {
 protected:
  // The recorded calls without the asset loads and file reads.
  std::vector<std::string> sequence() const {
    std::vector<std::string> out;
    for (const std::string& c : fake().calls)
      if (c.rfind("load_", 0) != 0) out.push_back(c);
    return out;
  }
  // A failed load leaves the state to the process's end; a test that starts
  // again frees it first.
  void free_left_state() {
    if (g_state != nullptr) free_state(g_state);
    g_state = nullptr;
  }
  std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
  }
};

TEST_F(HostTest, StartUpOrderWithDebugIni) {
  write_file("debug.ini", "");
  write_file("prog.txt", "x=1");
  EXPECT_EQ(host_main("prog.txt"), 0);
  EXPECT_EQ(sequence(), (std::vector<std::string>{
                            "use_direct_input 0", "enable_log_file 0",
                            "set_window_caption Qorvel(Tolvane) Language", "set_windowed 1", "init",
                            "create_font (default),16,8 1", "draw_to_back_buffer", "clear_screen",
                            "delete_font 1", "end"}));
  EXPECT_TRUE(fake().boxes.empty());
  EXPECT_EQ(std::string(g_module_dir), dir);
  EXPECT_EQ(g_font, 0);
  EXPECT_EQ(g_state, nullptr);  // freed after a run that ended by itself
}

TEST_F(HostTest, TheQuestion) {
  struct Row {
    int answer;
    bool windowed;
  } rows[] = {{ANSWER_YES, false}, {ANSWER_NO, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.answer);
    fake_reset();
    fake().module_path = dir + "qorvel";
    fake().box_answer_yes_no = r.answer;
    write_file("Tolvane.txt", "");
    EXPECT_EQ(host_main(""), 0);
    EXPECT_EQ(fake().boxes,
              std::vector<std::string>{"Program file : Tolvane.txt\n\nFull screen mode?"});
    EXPECT_EQ(fake().count("message_box Qorvel(Tolvane) Language|4"), 1);
    EXPECT_EQ(fake().count("set_windowed 1"), r.windowed ? 1 : 0);
  }
}

TEST_F(HostTest, KitInitFailing) {
  write_file("debug.ini", "");
  fake().init_result = -1;
  EXPECT_EQ(host_main("prog.txt"), -1);
  EXPECT_EQ(fake().calls.back(), "init");
}

TEST_F(HostTest, LoadFailureRunsNothing) {
  write_file("debug.ini", "");
  EXPECT_EQ(host_main("\"prog.txt\""), 0);
  EXPECT_EQ(fake().boxes, std::vector<std::string>{"Error: Not file [ \"prog.txt\" ]"});
  EXPECT_NE(g_state, nullptr);  // left to the process's end
  EXPECT_EQ(fake().calls.back(), "end");
  EXPECT_EQ(fake().count("delete_font"), 1);
}

TEST_F(HostTest, PumpAfterEvery101stStatement) {
  write_file("debug.ini", "");
  write_file("prog.txt", repeat("x+1", 250));
  EXPECT_EQ(host_main("prog.txt"), 0);
  EXPECT_EQ(fake().pumps, 2);
}

TEST_F(HostTest, ClosedWindowStopsAtThePump) {
  write_file("debug.ini", "");
  write_file("prog.txt", "[x+1x]");  // endless
  fake().close_at_pump = 3;
  EXPECT_EQ(host_main("prog.txt"), 0);
  EXPECT_EQ(fake().pumps, 3);
  ASSERT_NE(g_state, nullptr);  // not freed after a close
  // 303 statements: the first '[' and 151 rounds of 'x+1' and 'x]'.
  EXPECT_EQ(g_state->mem[23000], 151);
  EXPECT_EQ(fake().calls.back(), "end");
}

TEST_F(HostTest, AssetsAreLoadedWhereTheyLie) {
  write_file("debug.ini", "");
  write_file("prog.txt", "");
  write_file("dt/G0.png", "png");
  write_file("dt/G6.png", "png");
  write_file("dt/S2.ogg", "ogg");
  fake().failing_loads.insert("dt/G6.png");
  EXPECT_EQ(host_main("prog.txt"), 0);
  EXPECT_GT(g_images[0], 0);
  EXPECT_EQ(g_images[5], -1);
  EXPECT_EQ(g_images[6], -1);
  EXPECT_GT(g_sounds[2], 0);
  EXPECT_EQ(fake().count("load_sound " + dir + "dt/S2.ogg"), 1);
  EXPECT_EQ(fake().count("load_image"), 2);
}

// The own folder may have any name: a UTF-8 one whose bytes look like
// Shift-JIS lead bytes ("あ" ends in 0x82) must not hide its separator.
TEST_F(HostTest, ImagesComeFromTheCurrentDirectoryTheRestFromTheOwnFolder) {
  for (const char* own : {"own", "\xE3\x81\x82"}) {
    SCOPED_TRACE(own);
    fake_reset();
    const std::string folder = std::string(own) + "/";
    write_file(folder + "qorvel", "");
    write_file(folder + "debug.ini", "");
    write_file(folder + "dt/G1.png", "png");
    write_file(folder + "dt/S1.ogg", "ogg");
    write_file(folder + "dt/t0.dat", "first\r\nsecond\r\n");
    write_file("prog.txt", "n=TL0; Dn;");
    fake().module_path = dir + folder + "qorvel";
    EXPECT_EQ(host_main("prog.txt"), 0);
    EXPECT_EQ(std::string(g_module_dir), dir + folder);
    EXPECT_EQ(fake().boxes, std::vector<std::string>{"2"});  // no question: debug.ini was seen
    EXPECT_EQ(g_images[1], -1);
    EXPECT_GT(g_sounds[1], 0);
  }
}

// A path is shown in the boxes' Shift-JIS: the question and the "Not file"
// box of a program that is missing, both of which name it.
TEST_F(HostTest, PathsInBoxesAreShiftJis) {
  struct Row {
    const char* path;   // UTF-8, as the file system names it
    const char* shown;  // Shift-JIS
  } rows[] = {
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/prog.txt", "\x83\x65\x83\x58\x83\x67/prog.txt"},
      {"a\\b~.txt", "a\\b~.txt"},
      {"caf\xC3\xA9.txt", "caf?.txt"},      // a character Shift-JIS lacks
      {"\xF0\x9F\x98\x80.txt", "?.txt"},      // one '?' for all four bytes
      {"\xFF\x83" "e.txt", "??e.txt"},       // bytes that begin no UTF-8 character
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    fake_reset();
    free_left_state();
    fake().module_path = dir + "qorvel";
    EXPECT_EQ(host_main(r.path), 0);
    EXPECT_EQ(fake().boxes,
              (std::vector<std::string>{
                  std::string("Program file : ") + r.shown + "\n\nFull screen mode?",
                  std::string("Error: Not file [ ") + r.shown + " ]"}));
  }
}

// A path too long for the question's buffer cuts the question at its end,
// and the path before a character that would not fit whole.
TEST_F(HostTest, ALongPathIsCutBeforeAWholeCharacter) {
  std::string path = "a";
  for (int i = 0; i < 600; i++) path += "\xE3\x81\x82";  // あ, 0x82 0xA0 in Shift-JIS
  std::string shown = "a";
  for (int i = 0; i < 511; i++) shown += "\x82\xA0";  // 1,023 of the 1,024 bytes left
  EXPECT_EQ(host_main(path.c_str()), 0);
  ASSERT_FALSE(fake().boxes.empty());
  EXPECT_EQ(fake().boxes[0], "Program file : " + shown + "\n");  // the question's first byte
}

TEST(PathAsBoxText, CutsBeforeACharacterThatDoesNotFit) {
  const char* path = "\xE3\x83\x86\xE3\x82\xB9";  // テス: two characters of two bytes
  struct Row {
    int room;
    const char* shown;
  } rows[] = {{1, ""}, {2, ""}, {4, "\x83\x65"}, {5, "\x83\x65\x83\x58"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.room);
    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(sys_path_as_box_text(path, out, r.room), static_cast<int>(std::strlen(r.shown)));
    EXPECT_EQ(std::string(out), r.shown);
  }
}

// Names are read as the locale's encoding, and as UTF-8 under the plain C
// locale (whose ASCII would make every Japanese name a row of '?') or a
// locale this machine lacks.
TEST(PathAsBoxText, UnderTheCLocaleNamesAreUtf8) {
  const char* saved = std::getenv("LC_ALL");
  const std::string old = saved != nullptr ? saved : "";
  for (const char* locale : {"C", "POSIX", "C.UTF-8", "xx_NO.SUCH-LOCALE"}) {
    SCOPED_TRACE(locale);
    setenv("LC_ALL", locale, 1);
    char out[16];
    sys_path_as_box_text("\xE3\x81\x82/a", out, sizeof out);
    EXPECT_EQ(std::string(out), "\x82\xA0/a");
  }
  if (saved != nullptr) {
    setenv("LC_ALL", old.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
