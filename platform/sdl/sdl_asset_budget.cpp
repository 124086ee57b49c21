// What the preloaded images and sound effects cost together, counted in
// decoded bytes, and the line that says a file is refused. Decoders allocate
// for whatever size a file claims: a 1 MB PNG of 16,000 x 16,000 pixels took
// 2 GB and up to a minute, a 12 KB BMP claiming as much 764 MB, six sound
// effects of half an hour 2.2 GB. So each file is measured from its header
// before it is decoded, against these limits:
// - one image: 64 MB, 16,777,216 pixels (4096 x 4096). The screen of a
//   program is 640 x 480 unless it asks for more, 1.2 MB a picture: one
//   image may hold 54 screens.
// - one sound effect: 64 MB in the device's format (44.1 kHz stereo 16-bit),
//   6 minutes 20 seconds. Effects last seconds; what lasts minutes is music,
//   which streams from its file and is not preloaded.
// - all of them together: 2 GB. Both tables filled to the last entry with
//   what real games hold, 1000 screen-sized pictures (1.1 GB) and 1000 effects
//   of 4 seconds (0.7 GB), stay within it; past it the machine, not the game,
//   sets the bound.
// Only the main thread reserves and releases.
#include <cstdarg>
#include <cstdio>

#include "platform/sdl/sdl_internal.h"

static int64_t g_total = ASSET_TOTAL_BYTES;  // what all kept assets may take
static int64_t g_taken = 0;                  // what the kept assets take now

static double megabytes(int64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

void sdl_refuse_asset(const char* path, const char* why_format, ...) {
  char why[256];
  va_list args;
  va_start(args, why_format);
  std::vsnprintf(why, sizeof why, why_format, args);
  va_end(args);
  std::fprintf(stderr, "qorvel: %s: %s; not loaded\n", path, why);
}

bool sdl_reserve_asset(const char* path, int64_t bytes) {
  if (bytes <= g_total - g_taken) {
    g_taken += bytes;
    return true;
  }
  sdl_refuse_asset(path,
                   "%.1f MB decoded, more than the %.1f MB left of the %.0f MB that images and "
                   "sounds may take together",
                   megabytes(bytes), megabytes(g_total - g_taken), megabytes(g_total));
  return false;
}

void sdl_release_asset(int64_t bytes) {
  SDL_assert(bytes >= 0 && bytes <= g_taken);
  g_taken -= bytes;
}

void sdl_set_asset_total(int64_t bytes) { g_total = bytes; }

int64_t sdl_asset_bytes() { return g_taken; }
