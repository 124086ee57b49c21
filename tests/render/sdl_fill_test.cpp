// Boxes on the software renderer, however kit_draw_box splits them, must
// leave the very bytes that one SDL_RenderFillRect of the same rectangle
// leaves: for every size, at the screen's edges, opaque and blended, over a
// picture in which every pixel differs.
#include <climits>
#include <vector>

#include "tests/render/software_kit.h"

namespace {

class SdlFill : public SoftwareKit {
 protected:
  void SetUp() override {
    SoftwareKit::SetUp();
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(g_kit.renderer, &info), 0);
    ASSERT_STREQ(info.name, "software");
    // A picture of all different pixels, so that a blend shows in every one.
    pattern = SDL_CreateTexture(g_kit.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                g_kit.width, g_kit.height);
    ASSERT_NE(pattern, nullptr);
    std::vector<uint32_t> pixels(static_cast<size_t>(g_kit.width * g_kit.height));
    for (size_t i = 0; i < pixels.size(); i++)
      pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8 & 0xFFFFFF);
    SDL_UpdateTexture(pattern, nullptr, pixels.data(), g_kit.width * 4);
    SDL_SetTextureBlendMode(pattern, SDL_BLENDMODE_NONE);
  }
  void TearDown() override {
    SDL_DestroyTexture(pattern);
    SoftwareKit::TearDown();
  }

  void paint_pattern() { SDL_RenderCopy(g_kit.renderer, pattern, nullptr, nullptr); }

  SDL_Texture* pattern = nullptr;
};

TEST_F(SdlFill, EveryBoxLeavesTheBytesOfOnePlainFill) {
  struct Box {
    int x1, y1, x2, y2;
  } boxes[] = {
      {10, 20, 11, 21},
      {10, 20, 25, 35},
      {10, 20, 26, 35},  // 1, 15 and 16 wide
      {3, 5, 26, 20},
      {101, 7, 356, 100},
      {100, 7, 356, 8},  // 23 x 15, 255 and 256 wide
      {1, 1, 640, 480},
      {0, 0, 640, 480},
      {0, 470, 640, 475},  // 639 wide, the screen, its width
      {-7, -3, 20, 9},
      {630, 475, 700, 500},
      {-100, 100, 800, 101},  // clipped at the edges
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      {620, 10, 660, 40},
      {5, 5, 5, 40},
  };
  struct Blend {
    int mode, amount;
  } blends[] = {{BLEND_NONE, 0},    {BLEND_ALPHA, 0},   {BLEND_ALPHA, 1},
                {BLEND_ALPHA, 127}, {BLEND_ALPHA, 252}, {BLEND_ALPHA, 255}};
  const KitColor colors[] = {0x336699, 0xFFFFFF, 0x000000};
  for (const Box& box : boxes)
    for (const Blend& blend : blends)
      for (KitColor color : colors) {
        SCOPED_TRACE(::testing::Message()
                     << box.x1 << "," << box.y1 << "," << box.x2 << "," << box.y2 << " blend "
                     << blend.mode << "/" << blend.amount << " colour " << std::hex << color);
        kit_set_blend(blend.mode, blend.amount);
        paint_pattern();
        kit_draw_box(box.x1, box.y1, box.x2, box.y2, color, true);
        std::vector<uint32_t> drawn = bytes();

        paint_pattern();
        SDL_Rect whole{box.x1, box.y1, 0, 0}, screen{0, 0, g_kit.width, g_kit.height}, clipped;
        int64_t w = static_cast<int64_t>(box.x2) - box.x1,
                h = static_cast<int64_t>(box.y2) - box.y1;
        if (w > 0 && h > 0) {
          // Clipped by hand, since the huge boxes do not fit an SDL_Rect.
          int64_t left = SDL_max(box.x1, 0), top = SDL_max(box.y1, 0);
          int64_t right = SDL_min(static_cast<int64_t>(box.x2), g_kit.width);
          int64_t bottom = SDL_min(static_cast<int64_t>(box.y2), g_kit.height);
          whole = SDL_Rect{static_cast<int>(left), static_cast<int>(top),
                           static_cast<int>(SDL_max(right - left, 0)),
                           static_cast<int>(SDL_max(bottom - top, 0))};
        }
        bool is_alpha = blend.mode == BLEND_ALPHA;
        SDL_SetRenderDrawBlendMode(g_kit.renderer,
                                   is_alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(g_kit.renderer, color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF,
                               is_alpha ? static_cast<Uint8>(blend.amount) : 255);
        if (SDL_IntersectRect(&whole, &screen, &clipped))
          SDL_RenderFillRect(g_kit.renderer, &clipped);
        std::vector<uint32_t> expected = bytes();

        int differ = 0;
        for (size_t i = 0; i < drawn.size(); i++) differ += drawn[i] != expected[i];
        ASSERT_EQ(differ, 0);
      }
}

}  // namespace
