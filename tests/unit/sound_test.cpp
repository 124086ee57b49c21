// The S command: the play-once operand form with its handle test, the loop,
// stop and music forms with their number ranges, unknown sub-letters shown as
// text, and the syntax errors with their positions in the program text.
#include <iterator>
#include <string>
#include <vector>

#include "core/host.h"
#include "tests/support/test_support.h"

namespace {

struct SoundRow {
  const char* program;              // cleaned program text
  std::vector<std::string> kit;     // the sound and music calls, in order
  std::vector<std::string> boxes;
  int error;
};

class SoundTest : public QorvelTest {
 protected:
  void SetUp() override {
    QorvelTest::SetUp();
    for (int32_t& handle : g_sounds) handle = -1;
    g_sounds[0] = 100;
    g_sounds[5] = 105;
    g_sounds[999] = 1999;  // sound 7 stays unloaded
  }

  std::vector<std::string> sound_calls() const {
    std::vector<std::string> out;
    for (const std::string& call : fake().calls)
      if (call.rfind("play_", 0) == 0 || call.rfind("stop_", 0) == 0) out.push_back(call);
    return out;
  }

  void check(const SoundRow* rows, size_t count) {
    for (size_t i = 0; i < count; i++) {
      const SoundRow& row = rows[i];
      SCOPED_TRACE(row.program);
      fake_reset();
      set_program(row.program);
      run_statements(state);
      EXPECT_EQ(sound_calls(), row.kit);
      EXPECT_EQ(fake().boxes, row.boxes);
      EXPECT_EQ(state->error, row.error);
    }
  }
};

TEST_F(SoundTest, OperandFormPlaysLoadedSoundsOnce) {
  const SoundRow rows[] = {
      {"S5;", {"play_sound 105,1,1"}, {}, 0},
      {"S0;S999;", {"play_sound 100,1,1", "play_sound 1999,1,1"}, {}, 0},
      {"S7;", {}, {}, 0},  // not loaded: the handle is tested
      {"S1000;", {}, {}, 0},
      {"S-1;", {}, {}, 0},
      {"S-2147483648;", {}, {}, 0},
      {"S5abc;", {"play_sound 105,1,1"}, {}, 0},
      {"a=5S@(0;", {"play_sound 105,1,1"}, {}, 0},
      // A lowercase letter is a variable, not a sub-letter: cell 5 of l.
      {"l5=5Sl5;", {"play_sound 105,1,1"}, {}, 0},
      {"Sl;", {"play_sound 100,1,1"}, {}, 0},
  };
  check(rows, std::size(rows));
}

TEST_F(SoundTest, AsASourceValueItPlaysAndGivesZero) {
  set_program("x=9x=S5;");
  run_statements(state);
  EXPECT_EQ(var('x'), 0);
  EXPECT_EQ(fake().count("play_sound 105,1,1"), 1);
}

TEST_F(SoundTest, LoopAndStopPassTheHandleUntested) {
  const SoundRow rows[] = {
      {"SL5;", {"play_sound 105,3,1"}, {}, 0},
      {"SL7;", {"play_sound -1,3,1"}, {}, 0},
      {"SL999;SS999;", {"play_sound 1999,3,1", "stop_sound 1999"}, {}, 0},
      {"SL1000;", {}, {}, 0},
      {"SL-1;", {}, {}, 0},
      {"SS5;", {"stop_sound 105"}, {}, 0},
      {"SS7;", {"stop_sound -1"}, {}, 0},
      {"SS-3;", {}, {}, 0},
      {"SS1000;", {}, {}, 0},
  };
  check(rows, std::size(rows));
}

TEST_F(SoundTest, MusicPlaysByNumberAndStopsOnNegative) {
  const SoundRow rows[] = {
      {"SM2;SM3;", {"play_music dt/M2.mp3,3", "play_music dt/M3.mp3,3"}, {}, 0},
      {"SM-1;", {"stop_music"}, {}, 0},
      {"SM-2147483648;", {"stop_music"}, {}, 0},
      {"SM-;", {"play_music dt/M0.mp3,3"}, {}, 0},  // a lone '-' is 0
      {"SM2147483647;", {"play_music dt/M2147483647.mp3,3"}, {}, 0},
      {"SM99999999999;", {"play_music dt/M2147483647.mp3,3"}, {}, 0},  // saturated
      {"SM1000;", {"play_music dt/M1000.mp3,3"}, {}, 0},
  };
  check(rows, std::size(rows));
}

TEST_F(SoundTest, UnknownSubLetterShowsTheRestAsText) {
  const SoundRow rows[] = {
      {"SX5;a=1;", {}, {"5"}, 0},
      {"SX5%d;", {}, {"5%d"}, 0},
      {"SXa%s%n;", {}, {"a%s%n"}, 0},
      {"S 5;", {}, {"5"}, 0},  // the blank is the sub-letter
  };
  check(rows, std::size(rows));
  set_program("SX5;a=1;");
  run_statements(state);
  EXPECT_EQ(var('a'), 1);  // the run goes on after the box
}

TEST_F(SoundTest, MissingOperandIsASyntaxErrorFourBytesBeforeTheEnd) {
  const SoundRow rows[] = {
      {"S;", {}, {"Error(pos=0): S;"}, 1},  // 2 - 4 clamps at 0
      {"SL;", {}, {"Error(pos=0): SL;"}, 1},
      {"SX;", {}, {"Error(pos=0): SX;"}, 1},
      {"SM;a=1;", {}, {"Error(pos=0): SM;a=1;"}, 1},
      {"a=12345678SL;", {}, {"Error(pos=9): 8SL;"}, 1},
      {"SL 5;", {}, {"Error(pos=1): L 5;"}, 1},
      {"a=1SS;", {}, {"Error(pos=2): 1SS;"}, 1},
      // An empty text is an error whatever the last command left in the buffer.
      {"SX12345;S;", {}, {"12345", "Error(pos=6): 5;S;"}, 1},
      // The parser's own report sets the flag; the command goes on with the
      // sub-letter form of what is left.
      {"Sx1000;", {}, {"Error: Mem number [ 1000 ]", "Error(pos=4): 0", "1000"}, 1},
      {"SLx1000;", {}, {"Error: Mem number [ 1000 ]", "Error(pos=4): 0", "Error(pos=4): 000;"}, 1},
  };
  check(rows, std::size(rows));
}

TEST_F(SoundTest, AnErrorEndsTheRun) {
  set_program("SM;a=1;");
  run_statements(state);
  EXPECT_EQ(var('a'), 0);
}

}  // namespace
