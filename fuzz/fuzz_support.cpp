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

constexpr rlim_t FUZZ_MAX_FILE_BYTES = 8 << 20;

const int FUZZ_KEY_CODES[FUZZ_KEY_COUNT] = {
    0xC8, 0xD0, 0xCB, 0xCD,  // up, down, left, right
    0x39, 0x1C, 0x01, 0x2A,  // space, return, escape, left shift
    0x0F, 0x1D, 0x36, 0x9D,  // tab, left control, right shift, right control
};

static char g_folder[64];

const char* fuzz_folder() { return g_folder; }

void fuzz_write_file(const char* path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

static void write_text(const char* path, const char* text) {
  fuzz_write_file(path, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

// The three tables: one of a few lines (CR LF, an empty entry, a two-byte
// character, placeholders, a drawn line break), one empty, and one whose
// lines bring placeholders of their own and end on a lone lead byte.
static const char* const TABLE_FILES[] = {
    "first $\r\n\r\nthird \x82\xa0 $ and \x81$\nlast\\nline",
    "",
    "$$\n$\r\n\x82",
};
static const char* const TABLE_0_LINES[] = {"first $", "", "third \x82\xa0 $ and \x81$",
                                            "last\\nline"};
static const char* const TABLE_2_LINES[] = {"$$", "$", "\x82"};

const char* const* fuzz_fixture_table(int n, int* count) {
  switch (n) {
    case 0: *count = 4; return TABLE_0_LINES;
    case 1: *count = 0; return TABLE_0_LINES;  // no line of it is read
    case 2: *count = 3; return TABLE_2_LINES;
    default: *count = 0; return nullptr;
  }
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
  for (int n = 0; n < 3; n++) {
    char path[32];
    std::snprintf(path, sizeof path, "dt/t%d.dat", n);
    write_text(path, TABLE_FILES[n]);
  }
  // A data file of three cells (each open empties it again).
  const uint8_t cells[12] = {1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0x80};
  fuzz_write_file("dt/file0.dat", cells, sizeof cells);
}

void fuzz_reset_commands() {
  std::snprintf(g_module_dir, sizeof g_module_dir, "%s/", g_folder);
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

size_t fuzz_split_input(const uint8_t* data, size_t size, int32_t max_pumps, FuzzOptions* options) {
  size_t after_zero = size;  // just past the last zero byte; 0 when there is none
  while (after_zero > 0 && data[after_zero - 1] != 0) after_zero--;
  const uint8_t* t = data + after_zero;
  size_t count = after_zero > 0 ? size - after_zero : 0;
  auto byte = [&](size_t i) { return i < count ? t[i] : 0; };
  options->pumps = FUZZ_DEFAULT_PUMPS + (max_pumps - FUZZ_DEFAULT_PUMPS) * byte(0) / 255;
  options->keys = byte(1) | (byte(2) & 0x0Fu) << 8;
  options->mouse_buttons = (byte(2) >> 4) & 3;
  options->mouse_x = byte(3) * 3;
  options->mouse_y = byte(4) * 2;
  options->screen_modes = count > 5 ? byte(5) : 1;
  return after_zero > 0 ? after_zero - 1 : size;
}
