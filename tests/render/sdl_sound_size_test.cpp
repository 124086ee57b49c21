// The length of a sound read from its headers, checked against what sox
// decodes from real files of every kind the mixer reads, against headers
// that claim lengths no decoder should be asked for, and through
// kit_load_sound, which refuses what passes the limits with one line each.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/render/software_kit.h"
#include "tests/support/ogg_bytes.h"
#include "tests/support/png_bytes.h"

namespace {

class SoundFiles : public SoftwareKit {
 protected:
  void TearDown() override {
    SoftwareKit::TearDown();
    sdl_set_asset_total(ASSET_TOTAL_BYTES);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    return folder.write(name, bytes);
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // What sox says of a file: "soxi -s" (frames) or "soxi -r" (rate).
  int64_t soxi(const char* option, const std::string& name) {
    FILE* p = popen(("soxi " + std::string(option) + " '" + dir + name + "'").c_str(), "r");
    long long value = -1;
    if (p == nullptr || std::fscanf(p, "%lld", &value) != 1) value = -1;
    if (p != nullptr) pclose(p);
    return value;
  }
  SoundHeader header(const std::string& path, int64_t* frames, int64_t* rate) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (file == nullptr) return SoundHeader::NO_SOUND;
    SoundHeader result = sdl_sound_header_length(file, frames, rate);
    SDL_RWclose(file);
    return result;
  }
  // The bytes a sound of frames at rate takes on the dummy device: 44.1 kHz,
  // two channels of 16 bits.
  static int64_t device_bytes(int64_t frames, int64_t rate) {
    return (frames * 44100 + rate - 1) / rate * 4;
  }

  Folder folder;
  const std::string& dir = folder.dir;
};

std::string be16(int v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string be32(int64_t v) { return be16(static_cast<int>(v >> 16)) + be16(static_cast<int>(v)); }
std::string le16(int v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
using ogg_bytes::le32;

TEST_F(SoundFiles, HeaderLengthIsTheLengthThatDecodes) {
  struct Row {
    const char* make;   // sox's options, then the file
    int64_t slack;      // frames the header may tell more than sox decodes
    bool is_mixed;      // the mixer reads the file (not sox's AIFF, whose chunks it misreads)
  } rows[] = {
      {"-r 22050 -c 2 -b 16 s16.wav", 0, true},
      {"-r 11025 -c 1 -b 8 u8.wav", 0, true},
      {"-r 44100 -c 2 -e floating-point -b 32 float.wav", 0, true},
      {"-r 8000 -c 1 -e a-law alaw.wav", 0, true},
      {"-r 8000 -c 1 -e ima-adpcm ima.wav", 0, true},
      {"-r 8000 -c 2 -e ms-adpcm ms.wav", 0, true},
      {"-r 16000 -c 2 t.aiff", 0, false},
      {"-r 8000 -c 1 t.8svx", 0, true},
      {"-r 22050 -c 2 t.ogg", 0, true},
      {"-r 48000 -c 1 t.flac", 0, true},
      // An MP3 holds the encoder's delay and a frame of its own, which the
      // header walk counts and the decoder leaves out.
      {"-r 22050 -c 2 t.mp3", 3 * 1152, true},
  };
  for (const Row& row : rows) {
    std::string args = row.make, name = args.substr(args.rfind(' ') + 1);
    SCOPED_TRACE(name);
    ASSERT_EQ(std::system(("sox -n " + args.substr(0, args.rfind(' ')) + " '" + dir + name +
                           "' synth 1.3 sine 440 2> /dev/null")
                              .c_str()),
              0);
    int64_t frames = 0, rate = 0;
    ASSERT_EQ(header(dir + name, &frames, &rate), SoundHeader::LENGTH);
    EXPECT_EQ(rate, soxi("-r", name));
    EXPECT_GE(frames, soxi("-s", name));
    EXPECT_LE(frames, soxi("-s", name) + row.slack);

    // What the mixer keeps is what the header told, give or take its
    // resampler's last frames.
    if (!row.is_mixed) continue;
    int64_t before = sdl_asset_bytes();
    ASSERT_GE(kit_load_sound((dir + name).c_str(), 3), 0);
    int64_t kept = sdl_asset_bytes() - before;
    EXPECT_NEAR(static_cast<double>(kept), static_cast<double>(device_bytes(frames, rate)),
                device_bytes(row.slack, rate) + device_bytes(frames, rate) * 0.01 + 64);
  }
}

TEST_F(SoundFiles, HostileHeadersTellTheLengthTheyClaim) {
  const int64_t half_hour = 30 * 60;
  auto ogg = [](const std::string& head, int64_t granule, uint32_t last_serial) {
    using ogg_bytes::page_of;
    return ogg_bytes::write(page_of(2, 0, 7, 0, head)) +
           ogg_bytes::write(page_of(0, 0, 7, 1, "setup")) +
           ogg_bytes::write(page_of(4, granule, last_serial, 2, std::string(40, 'x')));
  };
  struct Row {
    const char* what;
    std::string bytes;
    SoundHeader told;
    int64_t frames, rate;
  } rows[] = {
      {"vorbis of half an hour", ogg(ogg_bytes::vorbis_id(2, 44100), half_hour * 44100, 7),
       SoundHeader::LENGTH, half_hour * 44100, 44100},
      {"opus, less its pre-skip", ogg(ogg_bytes::opus_head(2, 312), 48000 * 60 + 312, 7),
       SoundHeader::LENGTH, 48000 * 60, 48000},
      {"streams chained one after the other", ogg(ogg_bytes::vorbis_id(1, 8000), 8000, 9),
       SoundHeader::LENGTH_UNTOLD, 0, 0},
      {"a page that no CRC vouches for is passed over",
       ogg(ogg_bytes::vorbis_id(1, 8000), 8000, 7) + "OggS" + std::string(60, '\0'),
       SoundHeader::LENGTH, 8000, 8000},
      {"wav claiming 4 GB of data in 100 bytes",
       "RIFF" + le32(0) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(8000) + le32(32000) +
           le16(4) + le16(16) + "data" + le32(0xFFFFFFF0u) + std::string(100, '\0'),
       SoundHeader::LENGTH, 25, 8000},
      {"aiff at 2 frames a second",
       "FORM" + be32(46) + "AIFFCOMM" + be32(18) + be16(1) + be32(1000000) + be16(8) +
           std::string("\x40\x00\x80\x00\x00\x00\x00\x00\x00\x00", 10) + "SSND" + be32(8) +
           std::string(8, '\0'),
       SoundHeader::LENGTH, 1000000, 2},
      {"flac of 2^36 - 1 frames",
       "fLaC" + std::string("\x80\x00\x00\x22", 4) + std::string(10, '\0') +
           std::string("\x0A\xC4\x42\xFF\xFF\xFF\xFF\xFF", 8) + std::string(16, '\0'),
       SoundHeader::LENGTH, (int64_t{1} << 36) - 1, 44100},
      {"flac that does not say its length",
       "fLaC" + std::string("\x80\x00\x00\x22", 4) + std::string(10, '\0') +
           std::string("\x0A\xC4\x42\xF0\x00\x00\x00\x00", 8) + std::string(16, '\0'),
       SoundHeader::LENGTH_UNTOLD, 0, 0},
      {"midi", "MThd" + be32(6) + be16(0) + be16(1) + be16(96) + "MTrk" + be32(0),
       SoundHeader::LENGTH_UNTOLD, 0, 0},
      {"anything else is taken for a module", std::string(100, 'm'), SoundHeader::LENGTH_UNTOLD,
       0, 0},
      {"voc", "Creative Voice File\x1A" + std::string(20, '\0'), SoundHeader::LENGTH_UNTOLD, 0, 0},
      {"ogg of noise", "OggS" + std::string(200, '\x7f'), SoundHeader::NO_SOUND, 0, 0},
      {"wav without its format", "RIFF" + le32(0) + "WAVEdata" + le32(4) + "abcd",
       SoundHeader::NO_SOUND, 0, 0},
      {"riff of another kind", "RIFF" + le32(4) + "AVI LIST", SoundHeader::NO_SOUND, 0, 0},
      {"too short to tell", "ID3\x04", SoundHeader::NO_SOUND, 0, 0},
      {"empty", "", SoundHeader::NO_SOUND, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int64_t frames = 0, rate = 0;
    ASSERT_EQ(header(write("S0.ogg", row.bytes), &frames, &rate), row.told);
    if (row.told != SoundHeader::LENGTH) continue;
    EXPECT_EQ(frames, row.frames);
    EXPECT_EQ(rate, row.rate);
  }
}

TEST_F(SoundFiles, SoundsPastTheirLimitsAreRefusedWithOneLineEach) {
  // Half an hour, made from a second in a moment; seven minutes of WAV (70 MB
  // once converted); a kind whose length no header tells; and a short sound,
  // which loads.
  ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 '" + dir + "one.ogg' synth 1 sine 440 && " +
                         "sox -n -r 8000 -c 1 -b 8 '" + dir + "long.wav' synth 420 sine 440 && " +
                         "sox -n -r 8000 -c 1 '" + dir + "t.voc' synth 0.5 sine 440 && " +
                         "sox -n -r 22050 -c 1 '" + dir + "short.wav' synth 0.5 sine 440")
                            .c_str()),
            0);
  write("half-hour.ogg", ogg_bytes::lengthen(read("one.ogg"), 30 * 60));
  struct Row {
    const char* name;
    const char* line;  // after "qorvel: <path>: "
  } rows[] = {
      {"half-hour.ogg",
       "1800.0 seconds of sound, 302.8 MB decoded, more than the 64 MB a sound effect may take"},
      {"long.wav",
       "420.0 seconds of sound, 70.7 MB decoded, more than the 64 MB a sound effect may take"},
      {"t.voc", "a sound of a kind whose length cannot be told before decoding"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kit_load_sound((dir + row.name).c_str(), 3), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "qorvel: " + dir + row.name + ": " + row.line + "; not loaded\n");
  }
  EXPECT_EQ(sdl_asset_bytes(), 0);
  EXPECT_GE(kit_load_sound((dir + "short.wav").c_str(), 3), 0);

  // Images and sounds share one total: with a picture of 2 MB and that
  // sound kept, a sound of 3 MB passes a total of 5 MB.
  ASSERT_GE(kit_load_image(write("G0.png", png_bytes::png(1024, 512, true)).c_str()), 0);
  sdl_set_asset_total(5 << 20);
  ASSERT_EQ(
      std::system(("sox -n -r 8000 -c 1 -b 8 '" + dir + "mid.wav' synth 18 sine 440").c_str()), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(kit_load_sound((dir + "mid.wav").c_str(), 3), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "qorvel: " + dir +
                "mid.wav: 3.0 MB decoded, more than the 2.9 MB left of the 5 MB that images and "
                "sounds may take together; not loaded\n");
}

}  // namespace
