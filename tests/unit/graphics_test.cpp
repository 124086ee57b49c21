// The graphics command G through the recording fake: what each form hands to
// the kit, the globals it changes, and the exact syntax errors it reports.
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/command_state.h"
#include "commands/text_draw.h"
#include "core/host.h"
#include "tests/support/test_support.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int LEFT_SHIFT = 0x2A;
constexpr int RIGHT_SHIFT = 0x36;

class GraphicsTest : public QorvelTest {
 protected:
  void SetUp() override {
    QorvelTest::SetUp();
    reset_graphics();
  }
  void TearDown() override {
    reset_graphics();
    g_font = 0;
    QorvelTest::TearDown();
  }

  // The start values, and a fake image 5 (image 6 stays missing).
  static void reset_graphics() {
    reset_commands();
    g_font = 9;
    for (int32_t& image : g_images) image = -1;
    g_images[5] = 77;
  }

  // A fresh fake and fresh globals for the next row of a table.
  static void next_row() {
    fake_reset();
    reset_graphics();
  }

  // The recorded calls without the colour look-ups: every drawing call shows
  // the colour value it was given.
  static Lines drawing() {
    Lines out;
    for (const std::string& c : fake().calls)
      if (c.rfind("color ", 0) != 0) out.push_back(c);
    return out;
  }

  // Runs program as a fresh row: it shows nothing, sets no error, and makes
  // exactly these calls.
  void expect_drawing(const char* program, const Lines& calls) {
    SCOPED_TRACE(program);
    next_row();
    EXPECT_EQ(run(program), Lines{});
    EXPECT_EQ(state->error, 0);
    EXPECT_EQ(drawing(), calls);
  }

  static std::string text_call(int x, int y, const std::string& text) {
    return "draw_text " + std::to_string(x) + "," + std::to_string(y) + ",\"" + text + "\"," +
           std::to_string(text.size()) + ",0xffffff,9,0,0";
  }
};

TEST_F(GraphicsTest, FormsHandTheKitWhatTheProgramSays) {
  struct Row {
    const char* program;
    Lines calls;
  };
  const Row rows[] = {
      // Pixel and box from the cells, unscaled; text after the sub-letter ignored.
      {"x=5y=6r=1g=2b=3GP5;", {"draw_pixel 5,6,0x010203"}},
      {"x=3y=4x1=10y1=5r=255g=128b=1GB5;", {"draw_box 3,4,12,8,0xff8001,1"}},
      {"x1=1y1=5GB;", {"draw_box 0,0,0,4,0x000000,1"}},
      {"x=2147483647x1=2y=-2147483648y1=-1GB;",
       {"draw_box 2147483647,-2147483648,-2147483648,2147483646,0x000000,1"}},
      // Screen fill: black, or three operands; text after the third ignored.
      {"GC;", {"draw_box 0,0,640,480,0x000000,1"}},
      {"GC255,0,0;", {"draw_box 0,0,640,480,0xff0000,1"}},
      {"r=9GC1,2,r,junk;", {"draw_box 0,0,640,480,0x010209,1"}},
      // Opacity in percent.
      {"GA-5;", {"set_blend 1,0"}},
      {"GA0;", {"set_blend 1,0"}},
      {"GA1;", {"set_blend 1,2"}},
      {"GA50;", {"set_blend 1,127"}},
      {"GA99;", {"set_blend 1,252"}},
      {"GA100;", {"set_blend 0,0"}},
      {"GA250;", {"set_blend 0,0"}},
      {"GA-2147483648;", {"set_blend 1,0"}},
      {"a=50GAa%;", {"set_blend 1,127"}},
      // Blending is left to the kit: a fill after it is just drawn.
      {"GA50;GC;", {"set_blend 1,127", "draw_box 0,0,640,480,0x000000,1"}},
      // The image form: the number alone takes x and y from the cells.
      {"x=3y=4G5;", {"draw_image 3,4,77,1"}},
      {"x=3y=4G5,;", {"draw_image 3,4,77,1"}},
      {"G5,10,20;", {"draw_image 10,20,77,1"}},
      {"G5,10,20,30;", {"draw_image 10,20,77,1"}},
      {"n=5x=1y=2Gn;", {"draw_image 1,2,77,1"}},
      {"G6,10,20;", {}},  // image 6 is missing: nothing drawn, nothing said
      // The scale moves images and texts only.
      {"x=3y=4x1=3y1=3GM3;G5;GP;GB;GC;",
       {"draw_image 9,12,77,1", "draw_pixel 3,4,0x000000", "draw_box 3,4,5,6,0x000000,1",
        "draw_box 0,0,640,480,0x000000,1"}},
      {"GM-1;G5,10,20;", {"draw_image -10,-20,77,1"}},
      {"GM65536;G5,65536,3;", {"draw_image 0,196608,77,1"}},
      // GD only reads its operand.
      {"GD5;", {}},
      // Frame wait: a key is read only when there is a wait to skip.
      {"GF;", {"flip"}},
      {"GW-3;GFx;", {"flip"}},
      {"GW16;GF;", {"key_down 0x2A", "sleep 16", "flip"}},
  };
  for (const Row& row : rows) expect_drawing(row.program, row.calls);
}

TEST_F(GraphicsTest, LeftShiftAloneSkipsTheFrameWait) {
  fake().keys_down = {LEFT_SHIFT};
  run("GW16;GF;");
  EXPECT_EQ(drawing(), (Lines{"key_down 0x2A", "flip"}));

  next_row();
  fake().keys_down = {RIGHT_SHIFT};
  run("GW16;GF;");
  EXPECT_EQ(drawing(), (Lines{"key_down 0x2A", "sleep 16", "flip"}));
}

TEST_F(GraphicsTest, SettingFormsKeepTheirValueAndAnswerZero) {
  run("a=7 a=GM2; b=7 b=GW40; c=7 c=GA50; d=7 d=G5,1,1;");
  EXPECT_EQ(state->error, 0);
  EXPECT_EQ(g_commands.scale, 2);
  EXPECT_EQ(g_commands.frame_wait, 40);
  for (char v : {'a', 'b', 'c', 'd'}) EXPECT_EQ(var(v), 0) << v;
}

TEST_F(GraphicsTest, ScreenSizeChangeReloadsImagesAndFontAndResizesTheFill) {
  write_file("dt/G3.png", "png");
  run("GS800,600,99;GC;");
  EXPECT_EQ(state->error, 0);
  EXPECT_EQ(g_commands.screen_width, 800);
  EXPECT_EQ(g_commands.screen_height, 600);
  EXPECT_EQ(g_commands.draw_width, 800);
  EXPECT_EQ(g_commands.draw_height, 600);
  EXPECT_EQ(drawing(), (Lines{"set_screen_mode 800,600,32,60", "draw_to_back_buffer",
                              "load_image dt/G3.png 1", "delete_font 9",
                              "create_font (default),16,8 2", "draw_box 0,0,800,600,0x000000,1"}));
  EXPECT_EQ(g_images[3], 1);
  EXPECT_EQ(g_images[5], -1);  // every entry is loaded again
  EXPECT_EQ(g_font, 2);
}

TEST_F(GraphicsTest, RefusedScreenSizeChangesNothingAndSaysNothing) {
  fake().screen_mode_result = -1;
  EXPECT_EQ(run("GS800,600;GC;G5,1,1;"), Lines{});
  EXPECT_EQ(state->error, 0);
  EXPECT_EQ(g_commands.screen_width, 640);
  EXPECT_EQ(g_commands.draw_height, 480);
  EXPECT_EQ(g_font, 9);
  EXPECT_EQ(drawing(), (Lines{"set_screen_mode 800,600,32,60", "draw_box 0,0,640,480,0x000000,1",
                              "draw_image 1,1,77,1"}));
}

TEST_F(GraphicsTest, TextFormDrawsQuotedOrNumericText) {
  struct Row {
    const char* program;
    Lines calls;
  };
  const Row rows[] = {
      {"GM2;GT10,20,\"Hi\";", {text_call(20, 40, "Hi")}},
      {"GT10,20\"Hi\";", {text_call(10, 20, "Hi")}},
      {"x=-42 GT1,2,x;", {text_call(1, 2, "-42")}},
      {"GT1,2,2147483647;", {text_call(1, 2, "2147483647")}},
      {"GT1,2,\"\";", {}},
      {"GT1,2,\"a;b\";", {text_call(1, 2, "a;b")}},
      {"GT1,2,\"Hi\"zz;", {text_call(1, 2, "Hi")}},
      {"GT1,2,\"A\\nB\";", {text_call(1, 2, "A"), text_call(1, 20, "B")}},
      {"GT1,2,\"open;", {text_call(1, 2, "open;")}},  // no closing quote: to the end
  };
  for (const Row& row : rows) expect_drawing(row.program, row.calls);
}

TEST_F(GraphicsTest, TextCopyStopsAtItsRoomAndAtTheEndOfTheArguments) {
  // Longer than a program's argument text can be, so the copy's own limit shows.
  std::string args = "T0,0,\"" + std::string(1100, 'a');
  cmd_graphics(state, args.c_str());
  EXPECT_EQ(std::string(g_commands.gt_text), std::string(1023, 'a'));

  // A two-byte character that begins at byte 1,022 is copied whole.
  args = "T0,0,\"" + std::string(1022, 'a') + "\x82\xA0" + "bbb\"";
  cmd_graphics(state, args.c_str());
  EXPECT_EQ(std::string(g_commands.gt_text), std::string(1022, 'a') + "\x82\xA0");

  // A lead byte that stands last is copied alone, never past the end.
  cmd_graphics(state, "T0,0,\"ab\x82");
  EXPECT_EQ(std::string(g_commands.gt_text), "ab\x82");

  // A quote that is the second byte of a two-byte character ends nothing.
  cmd_graphics(state, "T0,0,\"\x81\"x\"");
  EXPECT_EQ(std::string(g_commands.gt_text), "\x81\"x");
  EXPECT_EQ(state->error, 0);
}

TEST_F(GraphicsTest, RejectedArgumentsReportAtTheCommandAndChangeNothing) {
  struct Row {
    const char* program;
    const char* box;
  };
  const Row rows[] = {
      {"G;", "Error(pos=0): G;"},
      {"a=1G;", "Error(pos=1): =1G;"},
      {"a=1GX1;", "Error(pos=3): GX1;"},
      {"a=1GE5;", "Error(pos=3): GE5;"},
      {"a=1G1000;", "Error(pos=5): 000;"},
      {"a=1G-1;", "Error(pos=3): G-1;"},
      {"a=1G5,10;", "Error(pos=5): ,10;"},
      {"a=1GA;", "Error(pos=2): 1GA;"},
      {"a=1GA+5;", "Error(pos=4): A+5;"},
      {"a=1GD;", "Error(pos=2): 1GD;"},
      {"a=1GM;", "Error(pos=2): 1GM;"},
      {"a=1GW;", "Error(pos=2): 1GW;"},
      {"a=1GC255,0;", "Error(pos=7): 5,0;"},
      {"a=1GS800;", "Error(pos=5): 800;"},
      {"a=1GT10,20;", "Error(pos=7): ,20;"},
      {"a=1GT10;", "Error(pos=4): T10;"},
      {"a=1GT10,20, \"Hi\";", "Error(pos=13): Hi\";"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    next_row();
    EXPECT_EQ(run(row.program), Lines{row.box});
    EXPECT_EQ(state->error, 1);
    EXPECT_EQ(drawing(), Lines{"message_box Qorvel Language|0"});
    EXPECT_EQ(g_commands.scale, 1);
    EXPECT_EQ(g_commands.frame_wait, 0);
  }
}

TEST_F(GraphicsTest, ParserReportComesBeforeTheCommandsOwn) {
  EXPECT_EQ(run("a=1GAx(5;"), (Lines{"Error(pos=1): (5", "Error(pos=5): x(5;"}));
  EXPECT_EQ(fake().count("set_blend"), 0);
}

}  // namespace
