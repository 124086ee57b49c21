// The reset of the fuzz targets that run against the recording fake.
#include "core/host.h"
#include "fuzz/fuzz_support.h"
#include "platform/fake/fake_platform.h"

// Recording is kept short: the fuzzer looks for faults, not for output, and a
// long loop of drawing calls must not spend the time in string building.
constexpr size_t FUZZ_MAX_CALLS = 512;
// Images and sounds 0..3 load, the rest are missing (-1).
constexpr int LOADED_ASSETS = 4;

void fuzz_reset_globals() {
  fake_reset();
  fake().max_calls = FUZZ_MAX_CALLS;
  fake().module_path = std::string(fuzz_folder()) + "/qorvel";
  for (int n = 0; n < ASSET_COUNT; n++) {
    g_images[n] = n < LOADED_ASSETS ? 100 + n : -1;
    g_sounds[n] = n < LOADED_ASSETS ? 200 + n : -1;
  }
  g_font = 1;
  fuzz_reset_run();
}
