// Start-up, the window question, the main loop's message pump and teardown.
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

TEST_F(HostTest, ImagesComeFromTheCurrentDirectorySoundsFromTheOwnFolder) {
  write_file("own/qorvel", "");
  write_file("own/debug.ini", "");
  write_file("own/dt/G1.png", "png");
  write_file("own/dt/S1.ogg", "ogg");
  write_file("prog.txt", "");
  fake().module_path = dir + "own/qorvel";
  EXPECT_EQ(host_main("prog.txt"), 0);
  EXPECT_EQ(g_images[1], -1);
  EXPECT_GT(g_sounds[1], 0);
}

}  // namespace
