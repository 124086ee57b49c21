// The size of an image read from its header, checked against what SDL_image
// decodes for real files of every format it reads, against headers that claim
// sizes no decoder should be asked for, and through kit_load_image, which
// leaves out what a texture cannot hold.
#include <SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/render/software_kit.h"
#include "tests/support/png_bytes.h"

namespace {

// Fixture whose Folder gives each test its own files; write stores the bytes under a name there
// and returns the full path, which goes straight to sdl_image_header_size.
class ImageFiles : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    return folder.write(name, bytes);
  }
  Folder folder;
  // A reference into folder, declared after it so that folder is built before the reference binds.
  const std::string& dir = folder.dir;
};

// Two bytes, low first, of the low 16 bits of v: le16(60000) gives 0x60 then 0xEA.
std::string le16(int v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
// Low half first; a negative value keeps its two's-complement bytes, so le32(-50000) gives B0 3C
// FF FF.
std::string le32(int64_t v) { return le16(static_cast<int>(v)) + le16(static_cast<int>(v >> 16)); }
// High byte first, as JPEG, TIFF "MM", QOI and the other big-endian headers store them: be16(17)
// gives 00 11.
std::string be16(int v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string be32(int64_t v) { return be16(static_cast<int>(v >> 16)) + be16(static_cast<int>(v)); }

// Each line is convert's options followed by the output name; ImageMagick writes a real 37 x 23
// file, SDL_image must decode that size, and the header reader must report the same.
TEST_F(ImageFiles, HeaderSizeIsTheSizeThatDecodes) {
  // 37 x 23, odd on both sides so that no swap or off-by-one hides.
  const char* const makes[] = {
      "t.png",
      "t.bmp",
      "BMP3:t3.bmp",
      "BMP2:t2.bmp",
      "t.gif",
      "t.jpg",
      "-interlace Plane p.jpg",
      "t.webp",
      "-define webp:lossless=true l.webp",
      "-alpha set -channel A -evaluate set 50% a.webp",
      "-depth 8 t.ppm",
      "-depth 8 t.pgm",
      "t.pbm",
      "-depth 8 -compress none plain.ppm",
      "-type palette t.pcx",
      "-type truecolor c.pcx",
      "t.tiff",
      "-define tiff:endian=msb m.tiff",
  };
  for (const char* make : makes) {
    SCOPED_TRACE(make);
    // The name is the last space-separated word; with no space, rfind gives npos, npos + 1 wraps
    // to 0, and "BMP3:t3.bmp" is kept whole as the name.
    std::string args = make, name = args.substr(args.rfind(' ') + 1);
    std::string options =
        args.size() > name.size() ? args.substr(0, args.size() - name.size()) : "";
    // A format prefix such as "BMP3:" has to stay in front of the folder for convert ("BMP3:" +
    // dir + "t3.bmp"), while the file on disk, path below, drops it.
    std::string target =
        name.find(':') != std::string::npos
            ? name.substr(0, name.find(':') + 1) + dir + name.substr(name.find(':') + 1)
            : dir + name;
    ASSERT_EQ(
        std::system(("convert -size 37x23 xc:'#3080c0' " + options + "'" + target + "'").c_str()),
        0);
    std::string path = dir + name.substr(name.find(':') + 1);
    SDL_Surface* decoded = IMG_Load(path.c_str());
    ASSERT_NE(decoded, nullptr) << IMG_GetError();
    EXPECT_EQ(decoded->w, 37);
    EXPECT_EQ(decoded->h, 23);
    SDL_FreeSurface(decoded);
    int64_t w = 0, h = 0;
    // SIZE means the header alone told the size; no decode is involved in this call.
    ASSERT_EQ(sdl_image_header_size(path.c_str(), &w, &h), ImageHeader::SIZE);
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 23);
  }

  // Formats whose size is only known once decoded, and files that are no image.
  int64_t w = 0, h = 0;
  // ICO and XPM files are made only to show that the reader admits it cannot tell their size.
  for (const char* name : {"t.ico", "t.xpm"})
    ASSERT_EQ(std::system(("convert -size 37x23 xc:red '" + dir + name + "'").c_str()), 0);
  EXPECT_EQ(sdl_image_header_size((dir + "t.ico").c_str(), &w, &h), ImageHeader::SIZE_UNTOLD);
  EXPECT_EQ(sdl_image_header_size((dir + "t.xpm").c_str(), &w, &h), ImageHeader::SIZE_UNTOLD);
  EXPECT_EQ(sdl_image_header_size((dir + "none.png").c_str(), &w, &h), ImageHeader::NO_IMAGE);
  EXPECT_EQ(sdl_image_header_size(write("text.png", "hello").c_str(), &w, &h),
            ImageHeader::NO_IMAGE);
  // A valid PNG cut after 20 bytes counts as no image, the same as a missing file or plain text.
  EXPECT_EQ(sdl_image_header_size(
                write("cut.png", png_bytes::png(5, 5, true).substr(0, 20)).c_str(), &w, &h),
            ImageHeader::NO_IMAGE);
}

// The claimed sizes are far beyond anything decodable; the reader must report them as written
// rather than refuse or clamp them, so that the caller can turn them down.
TEST_F(ImageFiles, HostileHeadersGiveTheSizeTheyClaim) {
  struct Row {
    const char* what;
    std::string bytes;
    // 64-bit, since some claims pass 32 bits: a BMP height of INT32_MIN means top-down rows of
    // 2147483648, which no int32 holds.
    int64_t w, h;
  };
  // A progressive frame header: marker, length 17, precision 8, then height 60000 before width
  // 50000, which is why the JPEG rows expect w 50000 and h 60000.
  const std::string sof2 = std::string("\xFF\xC2", 2) + be16(17) + "\x08" + be16(60000) +
                           be16(50000) + std::string(10, '\x01');
  // A big-endian TIFF directory of two entries: ImageWidth as a LONG of 0x00010000 (65536) and
  // ImageLength as a SHORT of 0xEA60 (60000), left-justified in its 4-byte field.
  const std::string tiff_dir =
      std::string("\x00\x02", 2) + std::string("\x01\x00\x00\x04\x00\x00\x00\x01", 8) +
      std::string("\x00\x01\x00\x00", 4) + std::string("\x01\x01\x00\x03\x00\x00\x00\x01", 8) +
      std::string("\xEA\x60\x00\x00", 4);
  // Worked sizes: PCX spans xmin -32768 to xmax 32767, so 32767 + 32768 + 1 = 65536 wide, and -100
  // to 99 gives 200 high; WebP VP8X stores width and height minus one in 24 bits, so 0xFFFFFF
  // gives 16777216 and 49999 gives 50000.
  const Row rows[] = {
      {"png", png_bytes::png(60000, 50000, false), 60000, 50000},
      {"bmp, rows top-down",
       "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(60000) + le32(-50000) +
           std::string(28, '\0'),
       60000, 50000},
      {"bmp, height INT_MIN",
       "BM" + le32(0) + le32(0) + le32(54) + le32(124) + le32(1) + le32(INT32_MIN) +
           std::string(28, '\0'),
       1, 2147483648LL},
      {"bmp, core header",
       "BM" + le32(0) + le32(0) + le32(26) + le32(12) + le16(65535) + le16(40000) +
           std::string(8, '\0'),
       65535, 40000},
      // A colour table, an extension, a stray byte, then the image descriptor.
      {"gif",
       "GIF89a" + le16(10) + le16(10) + std::string("\x80\x00\x00", 3) + std::string(6, '\0') +
           std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8) + "\x07" + "\x2C" + le16(0) +
           le16(0) + le16(60000) + le16(50000) + std::string("\x00\x02\x02\x44\x01\x00\x3B", 7),
       60000, 50000},
      // APP0, fill bytes, then a progressive frame header and a scan.
      {"jpeg",
       std::string("\xFF\xD8\xFF\xE0", 4) + be16(16) +
           std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14) + std::string("\xFF\xFF", 2) + sof2 +
           std::string("\xFF\xDA", 2) + be16(12) + std::string(10, '\0') +
           std::string("\xFF\xD9", 2),
       50000, 60000},
      // Headers past the first 4,096 bytes, which are read from a copy.
      {"jpeg after 6,000 bytes of metadata",
       std::string("\xFF\xD8\xFF\xE1", 4) + be16(6002) + std::string(6000, 'x') + sof2 +
           std::string("\xFF\xDA", 2) + be16(12) + std::string(10, '\0') +
           std::string("\xFF\xD9", 2),
       50000, 60000},
      {"tiff, directory at 8,000",
       std::string("II\x2A\x00\x40\x1F\x00\x00", 8) + std::string(7992, '\0') + le16(2) +
           le16(256) + le16(3) + le32(1) + le16(20000) + le16(0) + le16(257) + le16(4) + le32(1) +
           le32(70000) + std::string(8, '\0'),
       20000, 70000},
      {"pnm with a comment", "P6\n# made by hand\n60000\t50000\n255\n" + std::string(16, '\0'),
       60000, 50000},
      {"pnm, twenty digits", "P5 99999999999999999999 1 255\n" + std::string(16, '\0'),
       99999999999LL, 1},
      {"pcx",
       std::string("\x0A\x05\x01\x08", 4) + le16(-32768) + le16(-100) + le16(32767) + le16(99) +
           std::string(116, '\0'),
       65536, 200},
      {"tiff, big-endian",
       std::string("MM\x00\x2A\x00\x00\x00\x08", 8) + tiff_dir + std::string(8, '\0'), 65536,
       60000},
      {"webp, extended canvas",
       "RIFF" + le32(30) + "WEBPVP8X" + le32(10) + std::string(4, '\0') +
           le32(0xFFFFFF).substr(0, 3) + le32(49999).substr(0, 3) + std::string(8, '\0'),
       16777216, 50000},
      {"qoi",
       std::string("qoif\x00\x00\xEA\x60\x00\x00\xC3\x50\x04\x00", 14) + std::string(16, '\0'),
       60000, 50000},
  };
  // Every row goes under the same .png name, so a BMP, GIF or TIFF result here shows the reader
  // goes by content, not by extension.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int64_t w = 0, h = 0;
    ASSERT_EQ(sdl_image_header_size(write("hostile.png", row.bytes).c_str(), &w, &h),
              ImageHeader::SIZE);
    EXPECT_EQ(w, row.w);
    EXPECT_EQ(h, row.h);
  }
}

// Fixture with a running software renderer, needed because kit_load_image makes textures, plus a
// Folder for the files.
class ImageLimit : public SoftwareKit {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    return folder.write(name, bytes);
  }
  Folder folder;
};

TEST_F(ImageLimit, ImagesBeyondATextureAreMissingAndTheRestDraw) {
  int max_w = 0, max_h = 0;
  sdl_max_texture_size(&max_w, &max_h);
  ASSERT_EQ(max_w, 16384);  // the software renderer names no limit
  ASSERT_EQ(max_h, 16384);

  // Read from the header: nothing is decoded.
  EXPECT_EQ(kit_load_image(write("huge.png", png_bytes::png(60000, 60000, false)).c_str()), -1);
  // One pixel wider than the 16384 limit is refused just as a 60000-square claim is.
  EXPECT_EQ(kit_load_image(write("wide.png", png_bytes::png(16385, 1, false)).c_str()), -1);

  // The largest that fit load and draw, whole, from a negative position too.
  int png = kit_load_image(write("fits.png", png_bytes::png(16384, 1, true, 0x40)).c_str());
  // The largest sizes still accepted, at the limit in one direction each; the last argument is the
  // grey level, which reads back as 0x404040 and 0x808080 below.
  int tall = kit_load_image(write("tall.png", png_bytes::png(1, 16384, true, 0x40)).c_str());
  int light = kit_load_image(write("light.png", png_bytes::png(16384, 1, true, 0x80)).c_str());
  ASSERT_GE(png, 0);
  ASSERT_GE(tall, 0);
  ASSERT_GE(light, 0);
  // The images are drawn whole from negative positions as well, so their far ends land inside the
  // 640 x 480 screen.
  kit_draw_image(0, 10, png, true);
  kit_draw_image(-100, 20, light, true);
  kit_draw_image(5, -100, tall, true);
  std::vector<uint32_t> pixels(640 * 480);
  ASSERT_TRUE(sdl_read_back_buffer(pixels.data(), static_cast<int>(pixels.size())));
  // Row 10 is grey from column 0 to 639: the 16384-wide image covers the whole width.
  EXPECT_EQ(pixels[10 * 640 + 0], 0x404040u);
  EXPECT_EQ(pixels[10 * 640 + 639], 0x404040u);
  // Drawn from x = -100, the light image still reaches the right edge.
  EXPECT_EQ(pixels[20 * 640 + 639], 0x808080u);
  // Drawn from y = -100, the tall image reaches the bottom row in column 5.
  EXPECT_EQ(pixels[479 * 640 + 5], 0x404040u);
  // The image is one row high, so the row under it stays black.
  EXPECT_EQ(pixels[11 * 640 + 0], 0u);
}

// Formats that SDL_image decodes but whose size the header reader cannot tell are refused before
// decoding, with one line on standard error.
TEST_F(ImageLimit, ImagesWhoseSizeOnlyTheirDecoderKnowsAreNeverDecoded) {
  // Each under a .png name, as a program's images are: SDL_image tells the
  // kind by the content. Decoded, the drawing took 1.6 GB and seconds, and
  // the XPM crashed the decoder under a limit of address space.
  auto icon = [](int type) {
    // One entry, pointing at a bitmap header of 60000 x 2 x 60000 pixels.
    return le16(0) + le16(type) + le16(1) + std::string(4, '\0') + le16(1) + le16(32) +
           le32(40) + le32(22) + le32(40) + le32(60000) + le32(120000) + le16(1) + le16(32) +
           std::string(24, '\0');
  };
  struct Row {
    const char* what;
    std::string bytes;
    int (*is)(SDL_RWops*);  // SDL_image's own test: the file is of the kind named
  };
  // ICO and CUR differ only in the type word, 1 or 2; both point at a bitmap header whose doubled
  // height covers image and mask.
  const Row rows[] = {
      {"svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"20000\">"
       "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>",
       IMG_isSVG},
      {"small svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"37\" height=\"23\"></svg>", IMG_isSVG},
      {"xpm", "/* XPM */\nstatic char *x[] = {\n\"60000 60000 1 1\",\n\"a c #808080\",\n\"a\"};\n",
       IMG_isXPM},
      {"small xpm", "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c #808080\",\n\"a\"};\n",
       IMG_isXPM},
      {"ico", icon(1), IMG_isICO},
      {"cur", icon(2), IMG_isCUR},
      {"xcf", std::string("gimp xcf file\0", 14) + be32(60000) + be32(60000) + std::string(68, '\0'),
       IMG_isXCF},
      {"xv", "P7 332\n#END_OF_COMMENTS\n60000 60000 255\n" + std::string(16, '\0'), IMG_isXV},
      {"lbm", "FORM" + be32(32) + "ILBMBMHD" + be32(20) + be16(60000) + be16(60000) +
                  std::string(16, '\0'),
       IMG_isLBM},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string path = write("G7.png", row.bytes);
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // SDL_image must recognise the bytes as this kind, so the refusal below is not down to
    // unreadable content.
    EXPECT_TRUE(row.is(file));
    SDL_RWclose(file);
    ::testing::internal::CaptureStderr();
    // Refused with -1 and exactly one line naming the path.
    EXPECT_EQ(kit_load_image(path.c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "qorvel: " + path +
                  ": an image of a kind whose size cannot be told before decoding; not loaded\n");
  }

  // What programs use keeps loading, whatever the name; what no decoder
  // takes stays missing without a word.
  for (const char* kind : {"png", "bmp", "gif", "jpg"}) {
    SCOPED_TRACE(kind);
    // Written under its real extension so that convert picks the format, then renamed to G8.png.
    std::string made = folder.dir + "made." + kind;
    ASSERT_EQ(std::system(("convert -size 37x23 xc:'#3080c0' '" + made + "' && mv '" + made +
                           "' '" + folder.dir + "G8.png'")
                              .c_str()),
              0);
    ::testing::internal::CaptureStderr();
    // These kinds load despite the .png name and print nothing.
    EXPECT_GE(kit_load_image((folder.dir + "G8.png").c_str()), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
  for (const std::string& bytes : {std::string("hello"), png_bytes::png(5, 5, true).substr(0, 20),
                                   std::string("GIF89a\x0a\x00\x0a\x00\x00\x00\x00;", 14)}) {
    ::testing::internal::CaptureStderr();
    // Text, a truncated PNG and a GIF that ends right after its screen descriptor, with no image
    // in it, all give -1 with nothing on standard error.
    EXPECT_EQ(kit_load_image(write("G9.png", bytes).c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

}  // namespace
