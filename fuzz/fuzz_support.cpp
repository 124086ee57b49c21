#include "fuzz/fuzz_support.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sanitizer/asan_interface.h>

#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/commands.h"
#include "core/host.h"
#include "core/loader.h"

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

std::string fuzz_read_file(const char* path) {
  std::string bytes;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return bytes;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  std::fclose(f);
  return bytes;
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
static const char* const TABLE_1_LINES[] = {nullptr};
static const char* const TABLE_2_LINES[] = {"$$", "$", "\x82"};

const char* const* fuzz_fixture_table(int n, int* count) {
  switch (n) {
    case 0: *count = 4; return TABLE_0_LINES;
    case 1: *count = 0; return TABLE_1_LINES;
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
  // In memory where the system has such a place: a program that opens a
  // data file in a loop empties it each time, and on a disk every such
  // truncation waits for the file's data to reach it (seconds for a loop).
  struct stat shm;
  bool in_memory = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0;
  std::snprintf(g_folder, sizeof g_folder, "%s/qorvel_fuzz_XXXXXX", in_memory ? "/dev/shm" : "/tmp");
  if (mkdtemp(g_folder) == nullptr || chdir(g_folder) != 0) std::abort();
  std::atexit(remove_folder);
  // No file may grow past 8 MB: a program that writes data cells in a loop
  // meets a full disk (the write fails) instead of filling the real one.
  // The limit holds for the fuzzer's own log as well: a target keeps the
  // libraries it drives from writing to standard error at every input.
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

void fuzz_reset_run() {
  std::snprintf(g_module_dir, sizeof g_module_dir, "%s/", g_folder);
  reset_run_state();
  // The data files that the input before made go: each open empties its
  // file anyway, and the folder may be memory.
  for (int n = 1; n < 100; n++) {
    char path[sizeof g_folder + 32];
    std::snprintf(path, sizeof path, "%s/dt/file%d.dat", g_folder, n);
    unlink(path);
  }
}

InterpState* fuzz_run_program(const uint8_t* data, size_t size) {
  fuzz_write_file("prog.txt", data, size);
  // One state for the whole session: building 2 MB afresh for every input
  // costs more than the run. The load resets it as at start-up.
  static InterpState* state = new_state();
  if (state == nullptr) return nullptr;
  ASAN_UNPOISON_MEMORY_REGION(state->program, sizeof state->program);
  std::memset(state->program, 0, sizeof state->program);
  install_commands(state);
  g_state = state;
  fuzz_start_patience();
  bool is_loaded = load_program(state, "prog.txt") == 0;
  if (is_loaded) {
    size_t end = static_cast<size_t>(state->length) + 1;
    ASAN_POISON_MEMORY_REGION(state->program + end, sizeof state->program - end);
    int32_t length = state->length;
    run_statements(state);
    ASAN_UNPOISON_MEMORY_REGION(state->program, sizeof state->program);
    if (state->text != state->program || state->length != length || state->error > 1) std::abort();
  }
  g_state = nullptr;
  return is_loaded ? state : nullptr;
}

size_t fuzz_split_input(const uint8_t* data, size_t size, int32_t max_pumps, FuzzOptions* options) {
  size_t after_zero = size;  // just past the last zero byte; 0 when there is none
  while (after_zero > 0 && data[after_zero - 1] != 0) after_zero--;
  const uint8_t* t = data + after_zero;
  size_t count = after_zero > 0 ? size - after_zero : 0;
  auto byte = [&](size_t i) { return i < count ? t[i] : 0; };
  int64_t stretch = byte(0) * byte(0);
  options->pumps = FUZZ_DEFAULT_PUMPS +
                   static_cast<int32_t>((max_pumps - FUZZ_DEFAULT_PUMPS) * stretch / (255 * 255));
  options->keys = byte(1) | (byte(2) & 0x0Fu) << 8;
  options->mouse_buttons = (byte(2) >> 4) & 3;
  options->mouse_x = byte(3) * 3;
  options->mouse_y = byte(4) * 2;
  options->screen_modes = count > 5 ? byte(5) : 1;
  return after_zero > 0 ? after_zero - 1 : size;
}

static timespec g_run_start;

void fuzz_start_patience() { clock_gettime(CLOCK_MONOTONIC_COARSE, &g_run_start); }

bool fuzz_is_out_of_patience() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  int64_t elapsed_ns = (now.tv_sec - g_run_start.tv_sec) * INT64_C(1000000000) +
                       (now.tv_nsec - g_run_start.tv_nsec);
  return elapsed_ns >= FUZZ_PATIENCE_SECONDS * INT64_C(1000000000);
}
