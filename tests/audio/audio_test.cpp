// The audio unit on the real mixer under SDL's dummy audio driver, which mixes
// in real time and outputs nothing. The sounds and music are made at run time
// with sox and lame in a temporary folder; what plays is read back through
// the queries of sdl_audio.h.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string g_fixture_dir;  // with a trailing '/'; made once for the whole run

bool make_fixtures() {
  char pattern[] = "/tmp/qorvel_audio_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  g_fixture_dir = std::string(pattern) + "/";
  const std::string d = g_fixture_dir;
  const std::string commands[] = {
      "sox -n -r 44100 -c 1 " + d + "short.ogg synth 0.2 sine 440",
      "sox -n -r 44100 -c 1 " + d + "long.ogg synth 2.0 sine 330",
      "sox -n -r 44100 -c 2 " + d + "music.wav synth 0.3 sine 220",
      "lame --quiet " + d + "music.wav " + d + "music.mp3",
  };
  for (const std::string& c : commands) {
    if (std::system(c.c_str()) != 0) return false;
  }
  // Files that claim a format and hold none of it.
  std::ofstream(d + "corrupt.ogg") << "OggS but nothing a decoder can read";
  std::ofstream(d + "corrupt.mp3") << "not an mp3 at all";
  return true;
}

std::string fixture(const char* name) { return g_fixture_dir + name; }

// Polls until the condition holds or the time runs out; true if it held.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class FixtureFiles : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(make_fixtures()) << "sox or lame failed"; }
  void TearDown() override {
    if (!g_fixture_dir.empty()) std::system(("rm -rf " + g_fixture_dir).c_str());
  }
};
::testing::Environment* const g_fixture_files =
    ::testing::AddGlobalTestEnvironment(new FixtureFiles);

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_TRUE(sdl_audio_open()) << Mix_GetError();
  }
  void TearDown() override {
    sdl_audio_close();
    SDL_Quit();
  }
};

TEST_F(AudioTest, OggAndMp3DecodersAreThere) {
  EXPECT_TRUE(Mix_HasMusicDecoder("MP3"));
  EXPECT_NE(Mix_Init(0) & MIX_INIT_OGG, 0);
}

TEST_F(AudioTest, LoadGivesHandlesAndMinusOneOnFailure) {
  int a = kit_load_sound(fixture("short.ogg").c_str(), 3);
  int b = kit_load_sound(fixture("long.ogg").c_str(), 3);
  EXPECT_GE(a, 0);
  EXPECT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(kit_load_sound(fixture("corrupt.ogg").c_str(), 3), -1);
  EXPECT_EQ(kit_load_sound(fixture("missing.ogg").c_str(), 3), -1);
}

TEST_F(AudioTest, PlayOnceEndsByItself) {
  int sound = kit_load_sound(fixture("short.ogg").c_str(), 3);
  ASSERT_GE(sound, 0);
  EXPECT_EQ(sdl_sound_copies_playing(sound), 0);
  kit_play_sound(sound, PLAY_ONCE, true);
  EXPECT_EQ(sdl_sound_copies_playing(sound), 1);
  EXPECT_TRUE(wait_until([&] { return sdl_sound_copies_playing(sound) == 0; }, 2000));
}

TEST_F(AudioTest, LoopPlaysUntilStoppedAndStopEndsEveryCopy) {
  int sound = kit_load_sound(fixture("short.ogg").c_str(), 3);
  ASSERT_GE(sound, 0);
  kit_play_sound(sound, PLAY_LOOP, true);
  kit_play_sound(sound, PLAY_ONCE, true);
  sleep_ms(600);  // three times the sound's length
  EXPECT_EQ(sdl_sound_copies_playing(sound), 1);
  kit_play_sound(sound, PLAY_LOOP, true);
  kit_play_sound(sound, PLAY_LOOP, true);
  EXPECT_EQ(sdl_sound_copies_playing(sound), 3);
  kit_stop_sound(sound);
  EXPECT_EQ(sdl_sound_copies_playing(sound), 0);
}

TEST_F(AudioTest, FourthStartKeepsThreeCopies) {
  int sound = kit_load_sound(fixture("long.ogg").c_str(), 3);
  ASSERT_GE(sound, 0);
  for (int i = 0; i < 4; i++) kit_play_sound(sound, PLAY_ONCE, true);
  EXPECT_EQ(sdl_sound_copies_playing(sound), 3);
  kit_stop_sound(sound);
}

// The 4th start must cut off the copy that started first: starts at 0, 0.5
// and 1.0 s of a 2 s sound, the 4th at 1.5 s. At 2.25 s the first copy would
// have ended had it not been restarted, and the second still plays.
TEST_F(AudioTest, FourthStartRestartsTheOldestCopy) {
  int sound = kit_load_sound(fixture("long.ogg").c_str(), 3);
  ASSERT_GE(sound, 0);
  auto t0 = Clock::now();
  for (int i = 0; i < 4; i++) {
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(500 * i));
    kit_play_sound(sound, PLAY_ONCE, true);
  }
  std::this_thread::sleep_until(t0 + std::chrono::milliseconds(2250));
  int copies = sdl_sound_copies_playing(sound);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
  if (elapsed.count() > 2450) GTEST_SKIP() << "machine too slow to time the copies";
  EXPECT_EQ(copies, 3);
  kit_stop_sound(sound);
}

TEST_F(AudioTest, SoundsNeverTakeEachOthersChannels) {
  constexpr int COUNT = 6;  // 18 copies: more than the mixer's default channels
  int sounds[COUNT];
  for (int& s : sounds) {
    s = kit_load_sound(fixture("long.ogg").c_str(), 3);
    ASSERT_GE(s, 0);
  }
  for (int round = 0; round < 4; round++) {
    for (int s : sounds) kit_play_sound(s, PLAY_LOOP, true);
  }
  for (int s : sounds) EXPECT_EQ(sdl_sound_copies_playing(s), 3);
  kit_stop_sound(sounds[2]);
  for (int i = 0; i < COUNT; i++) {
    EXPECT_EQ(sdl_sound_copies_playing(sounds[i]), i == 2 ? 0 : 3) << "sound " << i;
  }
}

TEST_F(AudioTest, BadHandlesDoNothing) {
  int sound = kit_load_sound(fixture("long.ogg").c_str(), 3);
  ASSERT_GE(sound, 0);
  kit_play_sound(sound, PLAY_LOOP, true);
  for (int handle : {-1, -1000, sound + 1, 999, 1000, 2147483647}) {
    SCOPED_TRACE(handle);
    kit_play_sound(handle, PLAY_ONCE, true);
    kit_stop_sound(handle);
    EXPECT_EQ(sdl_sound_copies_playing(handle), 0);
  }
  EXPECT_EQ(sdl_sound_copies_playing(sound), 1);
  kit_stop_sound(sound);
}

TEST_F(AudioTest, MusicLoopsIsReplacedAndStops) {
  const std::string music = fixture("music.mp3");
  kit_play_music(music.c_str(), PLAY_LOOP);
  EXPECT_TRUE(sdl_music_playing());
  sleep_ms(900);  // three times the music's length
  EXPECT_TRUE(sdl_music_playing());
  kit_play_music(music.c_str(), PLAY_LOOP);  // a second play replaces the first
  EXPECT_TRUE(sdl_music_playing());
  kit_stop_music();
  EXPECT_FALSE(sdl_music_playing());
  kit_stop_music();  // nothing plays: nothing happens
  EXPECT_FALSE(sdl_music_playing());
}

TEST_F(AudioTest, UnplayableMusicStopsTheOldAndPlaysNothing) {
  const std::string music = fixture("music.mp3");
  for (const char* name : {"missing.mp3", "corrupt.mp3"}) {
    SCOPED_TRACE(name);
    kit_play_music(music.c_str(), PLAY_LOOP);
    ASSERT_TRUE(sdl_music_playing());
    kit_play_music(fixture(name).c_str(), PLAY_LOOP);
    EXPECT_FALSE(sdl_music_playing());
  }
}

TEST_F(AudioTest, SoundsAndMusicPlayTogether) {
  int sound = kit_load_sound(fixture("long.ogg").c_str(), 3);
  ASSERT_GE(sound, 0);
  kit_play_sound(sound, PLAY_LOOP, true);
  kit_play_music(fixture("music.mp3").c_str(), PLAY_LOOP);
  kit_stop_sound(sound);
  EXPECT_TRUE(sdl_music_playing());
  kit_play_sound(sound, PLAY_LOOP, true);
  kit_stop_music();
  EXPECT_EQ(sdl_sound_copies_playing(sound), 1);
  kit_stop_sound(sound);
}

// Closing frees everything; a new open starts with no sounds.
TEST_F(AudioTest, ReopenStartsAfresh) {
  int sound = kit_load_sound(fixture("long.ogg").c_str(), 3);
  ASSERT_GE(sound, 0);
  kit_play_sound(sound, PLAY_LOOP, true);
  kit_play_music(fixture("music.mp3").c_str(), PLAY_LOOP);
  sdl_audio_close();
  ASSERT_TRUE(sdl_audio_open());
  EXPECT_FALSE(sdl_music_playing());
  EXPECT_EQ(sdl_sound_copies_playing(sound), 0);
  kit_play_sound(sound, PLAY_ONCE, true);  // no longer a sound
  EXPECT_EQ(sdl_sound_copies_playing(sound), 0);
}

// After kit_init the device opens only at the first sound or music, once.
TEST_F(AudioTest, AllowedDeviceOpensAtTheFirstSound) {
  sdl_audio_close();
  sdl_audio_allow();
  EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);  // nothing opened yet
  int sound = kit_load_sound(fixture("short.ogg").c_str(), 3);
  EXPECT_GE(sound, 0);
  EXPECT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
  sdl_audio_close();
  EXPECT_EQ(kit_load_sound(fixture("short.ogg").c_str(), 3), -1);  // closed: not allowed again
  ASSERT_TRUE(sdl_audio_open());  // for TearDown
}

// Without an audio device the run goes on silent: no handle, no music.
TEST(AudioClosedTest, EverythingIsASilentNoOp) {
  const char* old_driver = SDL_getenv("SDL_AUDIODRIVER");
  std::string saved = old_driver ? old_driver : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  EXPECT_FALSE(sdl_audio_open());
  if (old_driver) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");

  EXPECT_EQ(kit_load_sound(fixture("short.ogg").c_str(), 3), -1);
  kit_play_sound(0, PLAY_LOOP, true);
  kit_stop_sound(0);
  kit_play_music(fixture("music.mp3").c_str(), PLAY_LOOP);
  EXPECT_FALSE(sdl_music_playing());
  kit_stop_music();
  EXPECT_EQ(sdl_sound_copies_playing(0), 0);
  sdl_audio_close();  // closing what never opened is harmless
}

}  // namespace
