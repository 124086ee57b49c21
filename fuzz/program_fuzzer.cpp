// Fuzz target: arbitrary bytes as a program file. Each input is written as
// prog.txt, loaded and cleaned by the real loader, and run through every
// command against the recording fake. The fake reports a closed window at its
// 50th message pump, so a program that loops for ever ends after about
// 5,000 statements, as it would when its user closed the window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sanitizer/asan_interface.h>

#include "commands/commands.h"
#include "commands/string_buffer.h"
#include "commands/text_table.h"
#include "core/host.h"
#include "core/loader.h"
#include "core/state.h"
#include "fuzz/fuzz_support.h"
#include "platform/fake/fake_platform.h"

constexpr int FUZZ_PUMP_LIMIT = 50;  // statements run: about 101 times this

// The G command, after which every further screen-size change is refused.
static int32_t graphics_once(InterpState* state, const char* args) {
  int32_t result = cmd_graphics(state, args);
  if (args[0] == 'S') fake().screen_mode_result = -1;
  return result;
}

// What must hold after any run, whatever the program: every sub-parse gave
// the program text back, the flag and the stack stayed in their ranges, and
// the string buffer and the table are whole. A breach aborts, so that the
// fuzzer keeps the input.
static void check_invariants(const InterpState* state, int32_t length) {
  if (state->text != state->program || state->length != length) std::abort();
  if (state->error > 1 || state->depth < 0 || state->depth > STACK_SIZE) std::abort();
  if (g_string_buffer.length < 0 || (g_string_buffer.bytes == nullptr && g_string_buffer.length != 0))
    std::abort();
  if (std::strlen(g_string_buffer.text()) != static_cast<size_t>(g_string_buffer.length)) std::abort();
  if (g_text_table.count < 0) std::abort();
  for (int32_t n = 0; n < g_text_table.count; n++)
    if (std::strlen(text_table_line(n)) > INT32_MAX) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > MAX_PROGRAM_SIZE + 1) return 0;
  fuzz_setup_folder();
  fuzz_reset_globals();
  fake().close_at_pump = FUZZ_PUMP_LIMIT;
  // An accepted screen-size change reloads all 1,000 images, each with a
  // file open: a program that changes it in a loop would spend seconds
  // there. So only the first change of an input may be accepted (see
  // graphics_once), and only for inputs whose first byte is odd.
  fake().screen_mode_result = size > 0 && (data[0] & 1) != 0 ? 0 : -1;
  fuzz_write_file("prog.txt", data, size);

  // One state for the whole session: building 2 MB afresh for every input
  // costs more than the run. The load resets it as at start-up; the program
  // buffer is cleared whole, so that no input sees bytes of the one before.
  static InterpState* state = new_state();
  if (state == nullptr) return 0;
  ASAN_UNPOISON_MEMORY_REGION(state->program, sizeof state->program);
  std::memset(state->program, 0, sizeof state->program);
  install_commands(state);
  state->handlers['G' - 'A'] = graphics_once;
  g_state = state;
  if (load_program(state, "prog.txt") == 0) {
    // The address sanitizer cannot see a read past the text that stays inside
    // the state (into the spare room, or on into the memory cells): poison
    // every byte of the buffer behind the text's zero byte while it runs.
    size_t end = static_cast<size_t>(state->length) + 1;
    ASAN_POISON_MEMORY_REGION(state->program + end, sizeof state->program - end);
    int32_t length = state->length;
    run_statements(state);
    ASAN_UNPOISON_MEMORY_REGION(state->program, sizeof state->program);
    check_invariants(state, length);
  }
  g_state = nullptr;
  return 0;
}
