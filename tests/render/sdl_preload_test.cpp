// The image preload on the real SDL2 layer, headless: images decoded on
// worker threads keep their numbers and order and draw the pictures of their
// own files, also when drawn at once after the load; their textures hold
// what the renderer made of the decoded pictures before; a change of the
// screen size keeps each unchanged image, reads a changed one again and
// loses a removed one; and the limits of one image and of all assets hold.
#include <SDL_image.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/assets.h"
#include "core/state.h"
#include "tests/render/software_kit.h"
#include "tests/support/png_bytes.h"

namespace {

constexpr uint32_t GROUND = 0x336699;  // the screen under every picture

// The kit started in a fresh folder that is the current directory, as a
// program's own folder is: its images are dt/G<n>.png there.
class Preload : public SoftwareKit {
 protected:
  void SetUp() override {
    SoftwareKit::SetUp();
    ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
    ASSERT_EQ(mkdir((dir + "dt").c_str(), 0755), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    kit_draw_box(0, 0, g_kit.width, g_kit.height, GROUND, true);
  }
  void TearDown() override {
    SoftwareKit::TearDown();
    sdl_set_asset_total(ASSET_TOTAL_BYTES);
    EXPECT_EQ(chdir(old_dir), 0);
  }

  // Saves a w x h picture of one colour (no alpha) as dt/G<n>.png.
  static void save(int n, int w, int h, uint32_t rgb) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF));
    ASSERT_EQ(IMG_SavePNG(surface, ("dt/G" + std::to_string(n) + ".png").c_str()), 0);
    SDL_FreeSurface(surface);
  }

  std::vector<uint32_t> screen() {
    std::vector<uint32_t> pixels(static_cast<size_t>(g_kit.width * g_kit.height));
    EXPECT_TRUE(sdl_read_back_buffer(pixels.data(), static_cast<int>(pixels.size())));
    return pixels;
  }
  uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) const {
    return pixels[static_cast<size_t>(y * g_kit.width + x)];
  }

  Folder folder;
  const std::string& dir = folder.dir;
  char old_dir[4096] = "";
};

// A colour of its own for each image number, never black (see-through).
uint32_t color_of(int n) { return 0x200000u + static_cast<uint32_t>(n) * 0x010305u; }

TEST_F(Preload, HandlesKeepTheirOrderAndEachDrawsItsOwnPicture) {
  // Sixty pictures of differing sizes, large enough to go to the workers,
  // every seventh number missing, and a larger picture last.
  auto is_missing = [](int n) { return n % 7 == 3; };
  auto width_of = [](int n) { return 60 + n % 4; };
  for (int n = 0; n < 60; n++)
    if (!is_missing(n)) save(n, width_of(n), 70, color_of(n));
  save(60, 600, 400, color_of(60));

  load_images();
  // Drawn at once: the draw waits for the picture.
  kit_draw_image(0, 0, g_images[60], true);
  std::vector<uint32_t> pixels = screen();
  EXPECT_EQ(at(pixels, 599, 399), color_of(60));
  EXPECT_EQ(at(pixels, 600, 0), GROUND);
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 1) {
    EXPECT_GE(sdl_image_decoders(), 1);  // decoded on worker threads
  }

  int previous = -1;
  for (int n = 0; n <= 60; n++) {
    SCOPED_TRACE(n);
    if (is_missing(n)) {
      EXPECT_EQ(g_images[n], -1);
      continue;
    }
    EXPECT_GT(g_images[n], previous);
    previous = g_images[n];
  }
  for (int n = 61; n < ASSET_COUNT; n++) ASSERT_EQ(g_images[n], -1) << n;

  kit_draw_box(0, 0, g_kit.width, g_kit.height, GROUND, true);
  for (int n = 0; n < 60; n++) kit_draw_image(n % 10 * 64, n / 10 * 78, g_images[n], true);
  pixels = screen();
  for (int n = 0; n < 60; n++) {
    SCOPED_TRACE(n);
    int x = n % 10 * 64, y = n / 10 * 78;
    uint32_t color = is_missing(n) ? GROUND : color_of(n);
    EXPECT_EQ(at(pixels, x, y), color);
    EXPECT_EQ(at(pixels, x + width_of(n) - 1, y + 69), color);
    EXPECT_EQ(at(pixels, x + width_of(n), y + 69), GROUND);  // just past its right edge
    EXPECT_EQ(at(pixels, x, y + 70), GROUND);                // just below it
  }
}

TEST_F(Preload, TexturesHoldWhatTheRendererMadeOfTheDecodedPicture) {
  // Every kind of picture that a game may bring, with see-through parts of
  // its own or black ones, large enough to be decoded by the workers; each
  // drawn blended over the ground above what the renderer made of the
  // decoded picture itself.
  const char* const makes[] = {
      "-size 80x60 plasma:red-blue -fill black -draw 'rectangle 5,5 25,25' rgb.png",
      "-size 80x60 gradient:yellow-black -alpha set -channel A -fx 'i/w' rgba.png",
      "-size 80x60 gradient:white-black -colorspace Gray grey.png",
      "-size 80x60 plasma:fractal -depth 16 deep.png",
      "-size 80x60 xc:red -fill black -draw 'circle 40,30 40,10' -fill white "
      "-draw 'rectangle 0,0 19,19' -transparent white PNG8:palette.png",
      "-size 80x60 xc:orange -fill black -draw 'rectangle 0,0 39,59' -type Palette "
      "PNG8:no-black-but-black.png",
      "-size 80x60 xc:green -fill white -draw 'rectangle 0,0 19,19' -fill black "
      "-draw 'rectangle 40,0 59,19' -transparent white keyed.gif",
      "-size 80x60 plasma:green-black -quality 90 photo.jpg",
      "-size 80x60 xc:navy -fill black -draw 'rectangle 3,3 22,22' plain.bmp",
  };
  for (const char* make : makes) {
    std::string args = make, name = args.substr(args.rfind(' ') + 1);
    std::string file = name.substr(name.find(':') + 1);
    SCOPED_TRACE(file);
    std::string target = name.find(':') != std::string::npos
                             ? name.substr(0, name.find(':') + 1) + dir + file
                             : dir + file;
    ASSERT_EQ(std::system(("convert " + args.substr(0, args.rfind(' ')) + " '" + target + "'")
                              .c_str()),
              0);
    int image = kit_load_image(file.c_str());
    ASSERT_GE(image, 0);

    // What the renderer was given before: the decoded picture, its black
    // made see-through on a true-colour copy unless it has transparency of
    // its own.
    SDL_Surface* decoded = IMG_Load(file.c_str());
    ASSERT_NE(decoded, nullptr);
    bool has_own = SDL_ISPIXELFORMAT_ALPHA(decoded->format->format) || SDL_HasColorKey(decoded);
    for (int i = 0; decoded->format->palette && i < decoded->format->palette->ncolors; i++)
      has_own = has_own || decoded->format->palette->colors[i].a != 255;
    if (!has_own) {
      SDL_Surface* rgb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB888, 0);
      SDL_FreeSurface(decoded);
      decoded = rgb;
      SDL_SetColorKey(decoded, SDL_TRUE, SDL_MapRGB(decoded->format, 0, 0, 0));
    }
    SDL_Texture* reference = SDL_CreateTextureFromSurface(g_kit.renderer, decoded);
    SDL_FreeSurface(decoded);
    ASSERT_NE(reference, nullptr);
    SDL_SetTextureBlendMode(reference, SDL_BLENDMODE_BLEND);

    kit_draw_box(0, 0, g_kit.width, g_kit.height, GROUND, true);
    kit_draw_image(0, 0, image, true);
    SDL_Rect below{0, 100, 80, 60};
    SDL_RenderCopy(g_kit.renderer, reference, nullptr, &below);
    SDL_DestroyTexture(reference);
    std::vector<uint32_t> pixels = screen();
    int wrong = 0;
    for (int row = 0; row < 60; row++)
      for (int col = 0; col < 80; col++) wrong += at(pixels, col, row) != at(pixels, col, 100 + row);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Preload, ScreenChangeKeepsUnchangedImagesAndReadsChangedOnesAgain) {
  const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
  save(0, 20, 20, red);
  save(1, 20, 20, green);
  save(2, 20, 20, blue);
  save(3, 20, 20, white);
  load_images();
  SDL_Texture* kept[4];
  for (int n = 0; n < 4; n++) kept[n] = sdl_image_texture(g_images[n]);
  int first[4] = {g_images[0], g_images[1], g_images[2], g_images[3]};

  // Image 1 gets another picture (of another size, as an edited picture
  // has), image 2 goes, image 5 comes.
  save(1, 30, 30, 0xFF00FF);
  ASSERT_EQ(std::remove("dt/G2.png"), 0);
  save(5, 10, 10, 0xFFFF00);
  g_images[7] = 12345;  // whatever the table held: every entry is loaded again

  InterpState* state = new_state();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(cmd_graphics(state, "S800,600"), 0);
  ASSERT_EQ(g_kit.width, 800);
  EXPECT_EQ(g_images[0], first[0]);
  EXPECT_EQ(sdl_image_texture(g_images[0]), kept[0]);  // not decoded again
  EXPECT_EQ(g_images[3], first[3]);
  EXPECT_EQ(sdl_image_texture(g_images[3]), kept[3]);
  EXPECT_GE(g_images[1], 0);
  EXPECT_EQ(g_images[2], -1);
  EXPECT_GE(g_images[5], 0);
  EXPECT_EQ(g_images[7], -1);

  kit_draw_box(0, 0, 800, 600, GROUND, true);
  for (int n : {0, 1, 3, 5}) kit_draw_image(n * 40, 0, g_images[n], true);
  std::vector<uint32_t> pixels = screen();
  EXPECT_EQ(at(pixels, 0, 0), red);
  EXPECT_EQ(at(pixels, 40 + 29, 29), 0xFF00FFu);  // the new picture, at its new size
  EXPECT_EQ(at(pixels, 120 + 19, 19), white);
  EXPECT_EQ(at(pixels, 200 + 9, 9), 0xFFFF00u);

  // The next change lets the removed picture's texture go: what the images
  // hold is then the four that are left.
  EXPECT_EQ(cmd_graphics(state, "S640,480"), 0);
  EXPECT_EQ(sdl_asset_bytes(), (20 * 20 + 30 * 30 + 20 * 20 + 10 * 10) * 4);
  EXPECT_EQ(sdl_image_texture(g_images[0]), kept[0]);
  free_state(state);
}

TEST_F(Preload, OneImageAndAllAssetsStayWithinTheirLimits) {
  struct Row {
    int64_t w, h;
    const char* line;  // what standard error says after the path; "" when loaded
  } rows[] = {
      {4096, 4096, ""},
      {16384, 1024, ""},
      {4097, 4096, "4097 x 4096 pixels, 64.0 MB decoded, more than the 64 MB an image may take"},
      {16000, 16000,
       "16000 x 16000 pixels, 976.6 MB decoded, more than the 64 MB an image may take"},
      {16385, 1, "16385 x 1 pixels, more than the 16384 x 16384 an image may have"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.w << " x " << row.h);
    std::string path = "dt/G" + std::to_string(row.w) + "x" + std::to_string(row.h) + ".png";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // A header of that size over data of nothing: what fits is accepted, and
    // then fails to decode.
    std::string bytes =
        png_bytes::png(static_cast<uint32_t>(row.w), static_cast<uint32_t>(row.h), false);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    ::testing::internal::CaptureStderr();
    int image = kit_load_image(path.c_str());
    EXPECT_EQ(sdl_image_texture(image), nullptr);
    std::string said = ::testing::internal::GetCapturedStderr();
    if (*row.line == 0) {
      EXPECT_GE(image, 0);
      EXPECT_EQ(said.find("not loaded"), std::string::npos) << said;
    } else {
      EXPECT_EQ(image, -1);
      EXPECT_EQ(said, "qorvel: " + path + ": " + row.line + "; not loaded\n");
    }
    EXPECT_EQ(sdl_asset_bytes(), 0);  // what failed holds nothing
  }

  // All assets together: within a total of 5 MB two pictures of 2 MB fit,
  // the third does not, and a smaller one after it still does.
  sdl_set_asset_total(5 << 20);
  for (int n = 0; n < 3; n++) save(n, 1024, 512, color_of(n));
  save(3, 256, 256, color_of(3));
  ::testing::internal::CaptureStderr();
  load_images();
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_GE(g_images[0], 0);
  EXPECT_GE(g_images[1], 0);
  EXPECT_EQ(g_images[2], -1);
  EXPECT_GE(g_images[3], 0);
  EXPECT_EQ(said,
            "qorvel: dt/G2.png: 2.0 MB decoded, more than the 1.0 MB left of the 5 MB that images "
            "and sounds may take together; not loaded\n");
  kit_draw_image(0, 0, g_images[3], true);
  EXPECT_EQ(screen()[0], color_of(3));
}

}  // namespace
