// The example programs of the language guide (docs/language.md), each run to
// its end through the fake with the boxes, and where they matter the drawing
// and sound calls, that the guide promises. Each program must stand in the
// guide word for word, so an edit of either side that parts them fails here.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/host.h"
#include "tests/support/test_support.h"

namespace {

std::string read_guide() {
  std::string here = __FILE__;  // .../tests/unit/guide_examples_test.cpp
  std::string root = here.substr(0, here.rfind("/tests/unit/"));
  std::ifstream in(root + "/docs/language.md", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Example {
  const char* program;               // a code block of the guide, exactly
  std::vector<std::string> boxes;    // the message boxes, in order
  std::vector<std::string> prefixes; // which recorded calls to compare (none: skip)
  std::vector<std::string> calls;    // those calls, in order
};

class GuideExamples : public QorvelTest {
 protected:
  void SetUp() override {
    QorvelTest::SetUp();
    // The folder beside the interpreter that data files and tables need.
    write_file("dt/t1.dat", "You have $ new $.\nmessages\n");
    for (int n = 0; n < 1000; n++) g_sounds[n] = -1;
    g_sounds[3] = 30;
    g_sounds[4] = 40;
    fake().keys_down = {0x01, 0xC8};  // Escape (so that the game loop ends) and up
    fake().mouse_x = 100;
    fake().mouse_y = 50;
  }

  std::vector<std::string> calls_with(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const std::string& c : fake().calls)
      for (const std::string& p : prefixes)
        if (c.compare(0, p.size(), p) == 0) {
          out.push_back(c);
          break;
        }
    return out;
  }
};

TEST_F(GuideExamples, ShowWhatTheGuideSays) {
  const std::string guide = read_guide();
  ASSERT_FALSE(guide.empty()) << "docs/language.md not found";

  const Example examples[] = {
      {"// Adds up 1 to 10 and shows the sum.\n"
       "n=1 s=0\n[\n  s+n\n  n+1\n  c=n c<11\nc]\nDs;\n",
       {"55"}, {}, {}},
      {"y3=1500\nx(y3=9\nDy500;\n", {"9"}, {}, {}},
      {"a=17 a/5 Da;\nb=-17 b%5 Db;\nc=9 c<10 Dc;\nd=7 d/0 Dd;\n", {"3", "-2", "1", "7"}, {}, {}},
      {"n=7\nc=n c>5\nc[ DBig; ][ DSmall; ]\ni=0\n[ i+1 c=i c<3 c]\nDi;\n", {"Big", "3"}, {}, {}},
      {"#1{\n  v=n v<0 v[ n=0 . ]\n  n*2\n}\nn=21 #1 Dn;\nn=-5 #1 Dn;\n", {"42", "0"}, {}, {}},
      {"@:m @=6 @>1 @=7\n@(0*m\nDm1;\n", {"42"}, {}, {}},
      {"a=CC(1+2)*3-4/2;  Da;\nb=CC2<3&&3<4;     Db;\nc=CC5*-3;         Dc;\n",
       {"7", "1", "0"}, {}, {}},
      {"d=CL0,0,10,0,3;  Dd; Dx; Dy;\nh=CH5,5,0,0,10,10; Dh;\ns=C_S157; Ds;\n",
       {"2", "3", "0", "1", "99"}, {}, {}},
      {"s=120\nDs;\nDGame over;\nD\"quoted\";\n", {"120", "Game over", "\"quoted\""}, {}, {}},
      {"a=1 a1=2 a2=-1\n@:a\nF5; FW3; FS-3;\na=0 a1=0 a2=0\nFR3; FC;\nDa2;\n", {"-1"}, {}, {}},
      {"GC0,0,64;\nx=10 y=20 x1=101 y1=51 r=255 g=255 b=0\nGB;\n"
       "GT20,80,\"Score:\";\nGT80,80,s;\nGW16; GF;\n",
       {},
       {"draw_box", "draw_text", "sleep", "flip"},
       {"draw_box 0,0,640,480,0x000040,1", "draw_box 10,20,110,70,0xffff00,1",
        "draw_text 20,80,\"Score:\",6,0xffffff,0,0,0", "draw_text 80,80,\"0\",1,0xffffff,0,0,0",
        "sleep 16", "flip"}},
      {"GW16;\n[\n  GC;\n  x=KMX; y=KMY;\n  x1=9 y1=9 r=255 g=255 b=255\n  GB;\n  GF;\n"
       "  e=KEs; e<1\ne]\n",
       {},
       {"draw_box", "sleep", "flip"},
       {"draw_box 0,0,640,480,0x000000,1", "draw_box 100,50,108,58,0xffffff,1", "sleep 16",
        "flip"}},
      {"y=100\nu=KUP; d=KDW;\ny-u y+d\nDy;\n", {"99"}, {}, {}},
      {"SM1;\nS3; SL4;\nSS4; SM-1;\n",
       {},
       {"play_", "stop_"},
       {"play_music dt/M1.mp3,3", "play_sound 30,1,1", "play_sound 40,3,1", "stop_sound 40",
        "stop_music"}},
      {"n=TL1;   Dn;\nl=TB0;   Dl;\nTBI12;\nTBS1;\nTBG20,20;\n",
       {"2", "17"},
       {"draw_text"},
       {"draw_text 20,20,\"You have 12 new messages.\",25,0xffffff,0,0,0"}},
      {"a=1 Zq;\n", {"Non code (pos=3): Zq;"}, {}, {}},
      {"x=3\ny=x+1\n", {"Error(pos=5): x+1"}, {}, {}},
      // Run as the guide's UTF-8 bytes: the ';' after ト is lost, one box.
      {"Dテスト;\nDx;\n", {"テスト; Dx"}, {}, {}},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.program);
    EXPECT_NE(guide.find(std::string("```\n") + e.program + "```"), std::string::npos)
        << "not a code block of the guide";
    fake().calls.clear();
    fake().boxes.clear();
    EXPECT_EQ(run(e.program), e.boxes);
    if (!e.prefixes.empty()) {
      EXPECT_EQ(calls_with(e.prefixes), e.calls);
    }
  }
}

// The short forms that the guide's text quotes in backticks, each run in a
// program that shows what the text says of it.
TEST_F(GuideExamples, QuotedFormsBehaveAsTheGuideSays) {
  const std::string guide = read_guide();
  ASSERT_FALSE(guide.empty()) << "docs/language.md not found";
  struct Quoted {
    const char* quoted;  // as the guide writes it between backticks
    const char* program;
    std::vector<std::string> boxes;
  };
  const Quoted rows[] = {
      {"x = 1 2", "x = 1 2 Dx;", {"12"}},
      {"y=x+1", "x=4 y=x+1", {"Error(pos=5): x+1"}},
      {"x=-y", "y=5 x=-y Dx;", {"0"}},
      {"CC2*(0-3);", "a=CC2*(0-3);Da;", {"-6"}},
      {"Dhello;", "h=4 Dhello;", {"4"}},
      {"D12 apples;", "D12 apples;", {"12"}},
      {"GC 0,0,0;", "GC 0,0,0;", {"Error(pos=5): 0,0;"}},
      {"GC0, 0, 0;", "GC0, 0, 0;", {"Error(pos=6): , 0;"}},
      {"GT10,20\"Hi\";", "GT10,20\"Hi\";", {}},
      {"GT 10,20,\"a\";", "GT 10,20,\"a\";", {"Error(pos=9): \"a\";"}},
      {"GT0,0,\"http://x\";", "GT0,0,\"http://x\";\nD1;", {}},
      {"SX5;", "SX5;FX7;TX5;", {"5", "7", "5"}},
      {"FC1;", "F1;FC1;", {"1"}},
      {"SX;", "SX;", {"Error(pos=0): SX;"}},
      {"@:x5", "@:x5 @=3 Dx5;", {"3"}},
      {"];[", "f=0 [ f];[ D4; ]", {"4"}},
      {"];[", "f=0 [ f] ;[ D4; ]", {}},
      {"[ ... c][ ... ]", "c=0 [ c][ D4; ]", {}},
      {"x(y1000", "y=3 x3=8 a=x(y1000 Da;", {"Error: Mem number [ 1000 ]", "8"}},
      {"z=CC1=2;", "z=CC1=2;", {"Error(pos=4): 1=2;"}},
      {"Dx1000;", "Dx1000;", {"Error: Mem number [ 1000 ]", "Error(pos=4): 0", "x1000"}},
      {"x1000", "x1000=1", {"Error: Mem number [ 1000 ]", "Error(pos=4): 0=1", "Error(pos=4): 0=1"}},
      {"x1000=5", "x1000=5", {"Error: Mem number [ 1000 ]", "Error(pos=4): 0=5", "Error(pos=4): 0=5"}},
      {"テスト", "D\x83\x65\x83\x58\x83\x67;\nDx;\n", {"\x83\x65\x83\x58\x83\x67", "0"}},  // in Shift-JIS
      {"Dend;", "e=7 Dend;", {"7"}},
      {"DEnd;", "DEnd;", {"End"}},
      {"D end;", "D end;", {" end"}},
      {"bx=5 Dbx;", "bx=5 Dbx; Dx;", {"0", "5"}},
  };
  for (const Quoted& q : rows) {
    SCOPED_TRACE(q.program);
    EXPECT_NE(guide.find(std::string("`") + q.quoted + "`"), std::string::npos)
        << "the guide does not quote " << q.quoted;
    fake().boxes.clear();
    EXPECT_EQ(run(q.program), q.boxes);
  }
}

}  // namespace
