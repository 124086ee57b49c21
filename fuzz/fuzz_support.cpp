#include "fuzz/fuzz_support.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/calc.h"
#include "commands/data_file.h"
#include "commands/graphics.h"
#include "commands/string_buffer.h"
#include "commands/text_draw.h"
#include "commands/text_table.h"
#include "core/host.h"
#include "platform/fake/fake_platform.h"

// Recording is kept short: the fuzzer looks for faults, not for output, and a
// long loop of drawing calls must not spend the time in string building.
constexpr size_t FUZZ_MAX_CALLS = 512;
// Images and sounds 0..3 load, the rest are missing (-1).
constexpr int LOADED_ASSETS = 4;
constexpr rlim_t FUZZ_MAX_FILE_BYTES = 8 << 20;

static char g_folder[64];

void fuzz_write_file(const char* path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

static void write_text(const char* path, const char* text) {
  fuzz_write_file(path, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

// Removes the folder when the fuzzer exits normally; after a crash it stays
// for a look.
static void remove_folder() {
  if (chdir("/") != 0) return;
  std::string command = std::string("rm -rf '") + g_folder + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", g_folder);
}

void fuzz_setup_folder() {
  if (g_folder[0] != 0) return;
  std::snprintf(g_folder, sizeof g_folder, "/tmp/qorvel_fuzz_XXXXXX");
  if (mkdtemp(g_folder) == nullptr || chdir(g_folder) != 0) std::abort();
  std::atexit(remove_folder);
  // No file may grow past 8 MB: a program that writes data cells in a loop
  // meets a full disk (the write fails) instead of filling the real one.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {FUZZ_MAX_FILE_BYTES, FUZZ_MAX_FILE_BYTES};
  setrlimit(RLIMIT_FSIZE, &limit);
  mkdir("dt", 0755);
  // Three text tables: one of a few lines (CR LF, an empty entry, a
  // two-byte character, placeholders, a drawn line break), one empty, and
  // one whose lines bring placeholders of their own.
  write_text("dt/t0.dat", "first $\r\n\r\nthird \x82\xa0 $ and \x81$\nlast\\nline");
  write_text("dt/t1.dat", "");
  write_text("dt/t2.dat", "$$\n$\r\n\x82");
  // A data file of three cells.
  const uint8_t cells[12] = {1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0x80};
  fuzz_write_file("dt/file0.dat", cells, sizeof cells);
}

void fuzz_reset_globals() {
  fake_reset();
  fake().max_calls = FUZZ_MAX_CALLS;
  fake().module_path = std::string(g_folder) + "/qorvel";
  std::snprintf(g_module_dir, sizeof g_module_dir, "%s/", g_folder);
  for (int n = 0; n < ASSET_COUNT; n++) {
    g_images[n] = n < LOADED_ASSETS ? 100 + n : -1;
    g_sounds[n] = n < LOADED_ASSETS ? 200 + n : -1;
  }
  g_font = 1;
  g_scale = 1;
  g_screen_width = g_draw_width = 640;
  g_screen_height = g_draw_height = 480;
  g_frame_wait = 0;
  g_gt_text[0] = 0;
  g_rand_seeded = 0;
  g_rand_state = 0;
  close_data_file();
  clear_text_table();
  clear_string_buffer();
}
