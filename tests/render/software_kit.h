// The fixture of the tests of the real SDL2 layer: the kit started headless
// on SDL's software renderer, with the dummy sound device, drawing into a
// cleared back buffer without blending, and ended after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

class SoftwareKit : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    kit_set_windowed(true);
    ASSERT_EQ(kit_init(), 0) << SDL_GetError();
    kit_draw_to_back_buffer();
    kit_clear_screen();
    kit_set_blend(BLEND_NONE, 0);
  }
  void TearDown() override { kit_end(); }

  // Every byte of the back buffer as 0xAARRGGBB, row by row.
  std::vector<uint32_t> bytes() {
    std::vector<uint32_t> out(static_cast<size_t>(g_kit.width * g_kit.height));
    EXPECT_EQ(SDL_RenderReadPixels(g_kit.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(),
                                   g_kit.width * 4),
              0);
    return out;
  }
};

// A temporary folder for the files of one test, removed after it.
struct Folder {
  Folder() {
    char pattern[] = "/tmp/qorvel_render_XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    dir = std::string(pattern) + "/";
  }
  ~Folder() { std::system(("rm -rf '" + dir + "'").c_str()); }
  // Writes bytes as the file name in the folder; its path.
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + name, std::ios::binary) << bytes;
    return dir + name;
  }
  std::string dir;  // with a trailing '/'
};
