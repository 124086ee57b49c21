// Images whose header claims more pixels than a texture may have, or whose
// size only their decoder could tell, in the built qorvel: they are left out
// as missing ones are, each with one line on standard error, at once and
// without the memory their decoding would take; the program runs on. Not
// compared with the reference build: what counts is the time and memory of
// the loading, before any statement.
#include "tests/e2e/e2e_support.h"
#include "tests/support/png_bytes.h"

namespace {

using ImageSizeE2e = E2eTest;

TEST_F(ImageSizeE2e, ImagesLargerThanATextureAreLeftOutWithOneLineEach) {
  // The software renderer names no limit of its own; 16384 stands in for it.
  write_file("dt/G0.png", png_bytes::png(60000, 60000, false));  // 69 bytes
  write_file("dt/G1.png", png_bytes::png(16384, 1, true));       // just fits
  write_file("dt/G2.png", png_bytes::png(1, 16385, false));      // just too tall
  write_file("dt/G3.png", png_bytes::png(16385, 1, false));      // just too wide
  write_file("prog.txt", "G0,1,1; G1,0,0; G2,1,1; G3,1,1; GS800,600; G0,1,1; DOK;");
  MeasuredRun run = run_measured();
  EXPECT_EQ(run.status, 0);
  EXPECT_LT(run.seconds, 5);  // decoding the first alone took 19 s and 10 GB
  EXPECT_EQ(read_file("out.txt"), "OK\n");
  // Start-up and the reload after the change of the screen size say it each.
  const std::string lines[] = {
      "qorvel: dt/G0.png: 60000 x 60000 pixels, more than the 16384 x 16384 an image may have; not "
      "loaded\n",
      "qorvel: dt/G2.png: 1 x 16385 pixels, more than the 16384 x 16384 an image may have; not "
      "loaded\n",
      "qorvel: dt/G3.png: 16385 x 1 pixels, more than the 16384 x 16384 an image may have; not "
      "loaded\n",
  };
  EXPECT_EQ(read_file("err.txt"), lines[0] + lines[1] + lines[2] + lines[0] + lines[1] + lines[2]);
}

TEST_F(ImageSizeE2e, AnImageWhoseSizeIsToldOnlyByDecodingIsLeftOutAtOnce) {
  // 110 bytes of drawing under a .png name: decoded, it took 1.6 GB and
  // 6 to 15 s before the texture limit could turn it away.
  write_file("dt/G0.png",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"20000\">"
             "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>");
  write_file("dt/G1.png", png_bytes::png(4, 4, true));
  write_file("prog.txt", "G0,1,1; G1,1,1; DOK;");
  MeasuredRun run = run_measured();
  EXPECT_EQ(run.status, 0);
  EXPECT_LT(run.seconds, 3.0);            // some 0.3 s; a busy machine gets room
  EXPECT_LT(run.max_rss_kb, 400 * 1024);  // some 20 MB
  EXPECT_EQ(read_file("out.txt"), "OK\n");
  EXPECT_EQ(read_file("err.txt"),
            "qorvel: dt/G0.png: an image of a kind whose size cannot be told before decoding; "
            "not loaded\n");
}

}  // namespace
