// Hostile assets in the built qorvel: a PNG of 1 MB that decodes to 16,000 x
// 16,000 pixels, a BMP of 12 KB that claims as many, and six sound effects of
// half an hour each. Each is refused before anything decodes it, with one
// line on standard error; start-up stays quick and small, and the program
// runs with its other assets.
#include <zlib.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/ogg_bytes.h"
#include "tests/support/png_bytes.h"

namespace {

// An 8-bit grey PNG of width x height black pixels, compressed as a real
// encoder would: 16,000 x 16,000 takes about 1 MB.
std::string black_png(uint32_t width, uint32_t height) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 1), Z_OK);
  std::string zeros(1 << 16, '\0'), out, data;
  out.resize(1 << 16);
  uint64_t left = static_cast<uint64_t>(width + 1) * height;  // a filter byte a row
  int flush = Z_NO_FLUSH;
  do {
    size_t n = left < zeros.size() ? static_cast<size_t>(left) : zeros.size();
    left -= n;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = reinterpret_cast<Bytef*>(&out[0]);
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      data.append(out, 0, out.size() - z.avail_out);
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  std::string header = png_bytes::be32(width) + png_bytes::be32(height) +
                       std::string("\x08\x00\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_bytes::chunk("IHDR", header) +
         png_bytes::chunk("IDAT", data) + png_bytes::chunk("IEND", "");
}

// A 24-bit BMP whose header says width x height over 12 KB of pixels.
std::string claiming_bmp(int32_t width, int32_t height) {
  using ogg_bytes::le32;
  auto le16 = [](int v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  return "BM" + le32(54 + 12288) + le32(0) + le32(54) + le32(40) + le32(width) + le32(height) +
         le16(1) + le16(24) + le32(0) + le32(12288) + le32(2835) + le32(2835) + le32(0) +
         le32(0) + std::string(12288, '\x40');
}

using AssetLimitsE2e = E2eTest;

TEST_F(AssetLimitsE2e, HostileAssetsAreRefusedAtOnceAndTheRestWork) {
  std::string png = black_png(16000, 16000);
  EXPECT_LT(png.size(), 2u << 20);
  write_file("dt/G0.png", png);
  write_file("dt/G1.png", claiming_bmp(16000, 16000));
  write_file("dt/G2.png", png_bytes::png(8, 8, true));
  mkdir((dir + "dt").c_str(), 0755);
  ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 '" + dir + "dt/S6.ogg' synth 1 sine 440").c_str()),
            0);
  std::string half_hour = ogg_bytes::lengthen(read_file("dt/S6.ogg"), 30 * 60);
  for (int n = 0; n < 6; n++) write_file("dt/S" + std::to_string(n) + ".ogg", half_hour);
  write_file("prog.txt", "G2,0,0; S6; G0,0,0; G1,0,0; S0; S5; GF; DOK;");

  MeasuredRun run = run_measured();
  EXPECT_EQ(run.status, 0);
  // Decoding took 9 to 60 s and 2 GB for the PNG, 2 to 21 s and 764 MB for
  // the BMP, 25 s and 2.2 GB for the sounds; refused, the run takes some
  // 0.3 s and 40 MB. A busy machine gets room.
  EXPECT_LT(run.seconds, 5.0);
  EXPECT_LT(run.max_rss_kb, 250 * 1024);
  EXPECT_EQ(read_file("out.txt"), "OK\n");
  std::string lines =
      "qorvel: dt/G0.png: 16000 x 16000 pixels, 976.6 MB decoded, more than the 64 MB an image "
      "may take; not loaded\n"
      "qorvel: dt/G1.png: 16000 x 16000 pixels, 976.6 MB decoded, more than the 64 MB an image "
      "may take; not loaded\n";
  for (int n = 0; n < 6; n++)
    lines += "qorvel: " + dir + "dt/S" + std::to_string(n) +
             ".ogg: 1800.0 seconds of sound, 302.8 MB decoded, more than the 64 MB a sound "
             "effect may take; not loaded\n";
  EXPECT_EQ(read_file("err.txt"), lines);
}

}  // namespace
