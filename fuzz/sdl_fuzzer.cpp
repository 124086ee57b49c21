// Fuzz target: programs run through the real SDL2 backend, headless (the
// offscreen video driver, drawing through OpenGL in software where Mesa is
// there and through SDL's own software renderer elsewhere; the dummy audio
// driver), against a dt/ of small images and sounds that the harness makes:
// images with and without alpha, a palette one, a corrupt one, one whose
// header claims 60000 x 60000 pixels; a sound in
// WAV form, a corrupt sound and music, and the examples' Ogg and MP3 where
// the source tree has them. The input is a program with options behind it, as
// for the program fuzzer (fuzz_support.h).
//
// The backend starts once per process, as the system does; each input then
// loads its program and runs it through the public statement loop. Three
// backend operations pass through wrappers (the linker's --wrap, see
// CMakeLists.txt), since the real ones cannot be steered:
// - kit_process_messages reports the window closed at the options' pump (or
//   when the run outlasts its patience), so every run ends after a bounded
//   number of statements;
// - sys_sleep returns at once, so frame waits cost no time;
// - kit_set_screen_mode refuses what the options' mask refuses and screens
//   above MAX_SCREEN_PIXELS; the changes it lets through reach the backend.
// Keys are held by setting SDL's own keyboard state, and the mouse is moved
// with SDL_WarpMouseInWindow; SDL offers no way to press a mouse button
// without a real device, so the buttons stay up here (the program fuzzer
// covers them on the fake).
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/commands.h"
#include "commands/command_state.h"
#include "core/host.h"
#include "core/state.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

// fontconfig keeps a little of its configuration for the process's life;
// the suppression file beside valgrind's names it. Leaks are looked for
// after the inputs, not at the process's end: the teardown unloads the GL
// driver, whose own allocations then show as leaks of unknown origin.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" QORVEL_SOURCE_DIR
         "/scripts/lsan.supp:print_suppressions=0:leak_check_at_exit=0";
}

namespace {

// Drawing through the software renderer costs far more than a statement on
// the fake: runs stop at about 100,000 statements.
constexpr int32_t SDL_MAX_PUMPS = 1000;
// A screen this large is one 16 MB texture; the backend takes up to 16384 on
// a side (1 GB), which a loop of fills could not get through in time.
constexpr int64_t MAX_SCREEN_PIXELS = 2048 * 2048;
constexpr int SCREEN_BITS = 32;  // as many screen-size statements as the mask names

int32_t g_pump_limit = FUZZ_DEFAULT_PUMPS;
int32_t g_pumps = 0;
uint32_t g_screen_modes = 1;
int g_screen_statements = 0;
int g_loaded_images = 0;  // images of dt/ that load: the same after every screen change

// The scan codes' places in SDL's keyboard state, in FUZZ_KEY_CODES' order.
SDL_Scancode g_key_places[FUZZ_KEY_COUNT];

}  // namespace

extern "C" int __real__Z20kit_process_messagesv();
extern "C" int __wrap__Z20kit_process_messagesv() {
  if (++g_pumps >= g_pump_limit || fuzz_is_out_of_patience()) return 1;
  return __real__Z20kit_process_messagesv();
}

extern "C" void __wrap__Z9sys_sleepi(int /*milliseconds*/) {}

extern "C" int __real__Z19kit_set_screen_modeiiii(int, int, int, int);
extern "C" int __wrap__Z19kit_set_screen_modeiiii(int width, int height, int bits, int rate) {
  bool allowed = g_screen_statements < SCREEN_BITS && ((g_screen_modes >> g_screen_statements) & 1);
  g_screen_statements++;
  if (!allowed || static_cast<int64_t>(width) * height > MAX_SCREEN_PIXELS) return -1;
  return __real__Z19kit_set_screen_modeiiii(width, height, bits, rate);
}

namespace {

void save_png(SDL_Surface* surface, const char* path) {
  if (surface == nullptr || IMG_SavePNG(surface, path) != 0) {
    std::fprintf(stderr, "sdl_fuzzer: cannot make %s: %s\n", path, SDL_GetError());
    std::abort();
  }
  SDL_FreeSurface(surface);
}

// An 8-bit mono WAV of a few samples: the mixer tells a sound's format by
// its content, so it serves whatever its name says.
void write_wav(const char* path) {
  const uint32_t samples = 64, rate = 8000;
  std::vector<uint8_t> w;
  auto put = [&w](const char* s) { w.insert(w.end(), s, s + 4); };
  auto put32 = [&w](uint32_t v) { for (int i = 0; i < 4; i++) w.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto put16 = [&w](uint16_t v) { w.push_back(static_cast<uint8_t>(v)); w.push_back(static_cast<uint8_t>(v >> 8)); };
  put("RIFF"); put32(36 + samples); put("WAVE");
  put("fmt "); put32(16); put16(1); put16(1); put32(rate); put32(rate); put16(1); put16(8);
  put("data"); put32(samples);
  for (uint32_t i = 0; i < samples; i++) w.push_back(static_cast<uint8_t>(128 + (i % 16) * 4));
  fuzz_write_file(path, w.data(), w.size());
}

void copy_example(const char* from, const char* to) {
  FILE* f = std::fopen(from, "rb");
  if (f == nullptr) return;
  std::vector<uint8_t> bytes(1 << 16);
  size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  fuzz_write_file(to, bytes.data(), n);
}

void write_assets() {
  // G0: alpha of its own.
  SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
  for (int i = 0; i < 64; i++)
    static_cast<uint32_t*>(rgba->pixels)[i] = SDL_MapRGBA(rgba->format, 255, i * 4, 0, i * 4);
  save_png(rgba, "dt/G0.png");
  // G1: no alpha, with black pixels that become see-through.
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 24, SDL_PIXELFORMAT_RGB24);
  SDL_FillRect(rgb, nullptr, SDL_MapRGB(rgb->format, 0, 128, 255));
  SDL_Rect hole{2, 1, 3, 3};
  SDL_FillRect(rgb, &hole, SDL_MapRGB(rgb->format, 0, 0, 0));
  save_png(rgb, "dt/G1.png");
  // G2: a palette without black, with a see-through and a half-through entry.
  SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Color colors[3] = {{10, 20, 30, 255}, {200, 100, 0, 0}, {0, 200, 100, 128}};
  SDL_SetPaletteColors(indexed->format->palette, colors, 0, 3);
  for (int i = 0; i < 16; i++) static_cast<uint8_t*>(indexed->pixels)[(i / 4) * indexed->pitch + i % 4] = i % 3;
  save_png(indexed, "dt/G2.png");
  // G3: a PNG cut inside its header chunk.
  static const uint8_t cut_png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0};
  fuzz_write_file("dt/G3.png", cut_png, sizeof cut_png);
  // G4: a whole PNG of 45 bytes whose header claims 60000 x 60000 pixels; it
  // must be turned away before anything is decoded (it would take 14 GB).
  static const uint8_t huge_png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0xea, 0x60, 0x00, 0x00, 0xea, 0x60, 0x08, 0x06, 0x00, 0x00, 0x00, 0x80,
      0xd2, 0x75, 0x42, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  fuzz_write_file("dt/G4.png", huge_png, sizeof huge_png);

  write_wav("dt/S0.ogg");
  copy_example(QORVEL_SOURCE_DIR "/examples/catch/dt/S0.ogg", "dt/S1.ogg");
  static const uint8_t cut_ogg[] = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0};
  fuzz_write_file("dt/S2.ogg", cut_ogg, sizeof cut_ogg);
  // Music goes by its name's extension: a WAV named .mp3 would meet the MP3
  // decoder, whose complaints on every play would flood the fuzzer's log.
  copy_example(QORVEL_SOURCE_DIR "/examples/catch/dt/M0.mp3", "dt/M0.mp3");
  static const uint8_t cut_mp3[] = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0x7f, 0xff, 0xfb};
  fuzz_write_file("dt/M1.mp3", cut_mp3, sizeof cut_mp3);
}

int count_loaded_images() {
  int count = 0;
  for (int32_t image : g_images) count += image >= 0;
  return count;
}

// The screen back to 640 x 480 with its images and font, cleared, unblended
// and silent, as after start-up.
void reset_backend(const FuzzOptions& options) {
  if (g_kit.width != 640 || g_kit.height != 480) {
    if (__real__Z19kit_set_screen_modeiiii(640, 480, 32, 60) != 0) std::abort();
    kit_draw_to_back_buffer();
    load_images();
    create_text_font();
  }
  kit_set_blend(BLEND_NONE, 255);
  kit_clear_screen();
  kit_stop_music();
  for (int32_t sound : g_sounds)
    if (sound >= 0) kit_stop_sound(sound);
  Uint8* keys = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
  for (int k = 0; k < FUZZ_KEY_COUNT; k++) keys[g_key_places[k]] = (options.keys >> k) & 1;
  // The move queues a motion event: it is taken at once, so that no input
  // leaves events for the next and the queue never grows.
  SDL_WarpMouseInWindow(g_kit.window, options.mouse_x, options.mouse_y);
  sdl_pump_events();
}

// What the backend must still be after any run: drawing aimed at the back
// buffer, the screen the size the language logic believes, the same images
// loaded and a text font in place.
void check_backend() {
  if (SDL_GetRenderTarget(g_kit.renderer) != g_kit.back_buffer) std::abort();
  if (g_kit.width != g_commands.screen_width || g_kit.height != g_commands.screen_height) std::abort();
  if (count_loaded_images() != g_loaded_images) std::abort();
  if (g_font <= 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Message boxes print to standard output when no window can be seen; the
  // fuzzer's own report goes to standard error.
  int null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, STDOUT_FILENO) < 0) std::abort();
  close(null);

  fuzz_setup_folder();
  fuzz_reset_run();
  write_assets();
  for (int k = 0; k < FUZZ_KEY_COUNT; k++) {
    g_key_places[k] = sdl_scancode_of(FUZZ_KEY_CODES[k]);
    if (g_key_places[k] == SDL_SCANCODE_UNKNOWN) std::abort();
  }

  // The start-up's kit part, as the system runs it.
  kit_use_direct_input(false);
  kit_enable_log_file(false);
  kit_set_window_caption("Qorvel(Tolvane) Language");
  kit_set_windowed(true);
  if (kit_init() != 0) std::abort();
  create_text_font();
  load_images();
  load_sounds();
  kit_draw_to_back_buffer();
  kit_clear_screen();
  g_loaded_images = count_loaded_images();
  // The backend says on standard error why it turns G4 away; at every
  // accepted screen change that line would fill the fuzzer's log, so G4 is
  // met at start-up only, where it was a fault.
  unlink("dt/G4.png");
  // The teardown runs when the fuzzer ends, watched by the address sanitizer.
  std::atexit(kit_end);
  if (g_loaded_images != 3 || g_font <= 0 || g_sounds[0] < 0 || g_sounds[2] >= 0) {
    std::fprintf(stderr, "sdl_fuzzer: the assets did not load as made (%d images, font %d)\n",
                 g_loaded_images, g_font);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzOptions options;
  size_t program = fuzz_split_input(data, size, SDL_MAX_PUMPS, &options);
  if (program > MAX_PROGRAM_SIZE + 1) return 0;
  fuzz_reset_run();
  reset_backend(options);
  g_pump_limit = options.pumps;
  g_pumps = 0;
  g_screen_modes = options.screen_modes;
  g_screen_statements = 0;
  fuzz_run_program(data, program);
  check_backend();
  // What the run drew without a flip waits in SDL's queue; it goes now, so
  // that no input inherits another's drawing.
  SDL_RenderFlush(g_kit.renderer);
  reset_commands();
  return 0;
}
