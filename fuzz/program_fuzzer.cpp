// Fuzz target: arbitrary bytes as a program file, with options behind it
// (see FuzzOptions: how long the run may go, which keys and mouse buttons are
// held, where the mouse stands, which screen-size changes are accepted). The
// program is written as prog.txt, loaded and cleaned by the real loader, and
// run through every command against the recording fake, which reports a
// closed window at a pump drawn from the options: from about 5,000
// statements up to about 300,000, enough to fill the stack.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "commands/command_state.h"
#include "commands/commands.h"
#include "core/host.h"
#include "core/state.h"
#include "fuzz/fuzz_support.h"
#include "platform/fake/fake_platform.h"

// 3,000 pumps are about 303,000 statements: a stack of 262,144 entries fills
// within them where each statement pushes (a subroutine that calls itself).
constexpr int32_t PROGRAM_MAX_PUMPS = 3000;

// The fake reports the window closed at the options' pump; a run that
// outlasts its patience is closed as well (see fuzz_is_out_of_patience).
extern "C" int __real__Z20kit_process_messagesv();
extern "C" int __wrap__Z20kit_process_messagesv() {
  return __real__Z20kit_process_messagesv() != 0 || fuzz_is_out_of_patience() ? 1 : 0;
}

// An accepted screen-size change reloads all 1,000 images, each with a file
// open, so only the changes that the options' mask names may be accepted:
// at most one per bit, the rest of the run's are refused. The kit's call is
// wrapped, not the G handler, so that G runs with its prepared forms.
static uint32_t g_screen_modes;
static int g_screen_changes;

extern "C" int __real__Z19kit_set_screen_modeiiii(int, int, int, int);
extern "C" int __wrap__Z19kit_set_screen_modeiiii(int width, int height, int bits, int rate) {
  bool accepted = g_screen_changes < 32 && ((g_screen_modes >> g_screen_changes) & 1) != 0;
  g_screen_changes++;
  fake().screen_mode_result = accepted ? 0 : -1;
  return __real__Z19kit_set_screen_modeiiii(width, height, bits, rate);
}

// A table once loaded is never written: after any run the table is either
// empty or holds exactly the lines of one of the tables the set-up wrote.
static bool is_fixture_table() {
  if (g_commands.text_table.count == 0) return true;
  for (int n = 0; n < 3; n++) {
    int count = 0;
    const char* const* lines = fuzz_fixture_table(n, &count);
    if (count != g_commands.text_table.count) continue;
    bool same = true;
    for (int i = 0; i < count && same; i++) same = std::strcmp(lines[i], text_table_line(i)) == 0;
    if (same) return true;
  }
  return false;
}

// What must hold after any run, whatever the program, beside what the run
// itself checks: the stack stayed in its range, the string buffer is one
// zero-ended text inside its room, and the table is untouched by the
// commands that read it. A breach aborts, so that the fuzzer keeps the input.
static void check_invariants(const InterpState* state) {
  if (state->depth < 0 || state->depth > STACK_SIZE) std::abort();
  const StringBuffer& b = g_commands.string_buffer;
  if (b.bytes == nullptr ? b.length != 0 : b.length >= b.capacity) std::abort();
  if (std::strlen(b.text()) != static_cast<size_t>(b.length)) std::abort();
  if (!is_fixture_table()) std::abort();
}

static void apply_options(const FuzzOptions& options) {
  fake().close_at_pump = options.pumps;
  for (int k = 0; k < FUZZ_KEY_COUNT; k++)
    if ((options.keys >> k) & 1) fake().keys_down.insert(FUZZ_KEY_CODES[k]);
  fake().mouse_buttons = options.mouse_buttons;
  fake().mouse_x = options.mouse_x;
  fake().mouse_y = options.mouse_y;
  g_screen_modes = options.screen_modes;
  g_screen_changes = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzOptions options;
  size_t program = fuzz_split_input(data, size, PROGRAM_MAX_PUMPS, &options);
  if (program > MAX_PROGRAM_SIZE + 1) return 0;
  fuzz_setup_folder();
  fuzz_reset_globals();
  apply_options(options);
  const InterpState* state = fuzz_run_program(data, program);
  if (state != nullptr) check_invariants(state);
  reset_commands();
  fake_reset();  // its records go too: an input leaves nothing allocated
  return 0;
}
