// Fuzz target: the engine against the reference step. Each input is loaded
// as a program and run twice from the same start, once through the main
// loop's engine and once through `step` alone under a copy of the main loop.
// In the engine's run, when the input's first byte asks for it, the letters
// of the commands with prepared forms change between their own handlers and
// handlers that do the same through them after every other batch, so that
// prepared forms meet handlers that did not make them.
// After every batch of 101 statements both runs must hold the same state,
// and at the end the same state byte for byte (stack entries above the depth
// included), the same boxes and the same kit calls. A difference aborts, so
// that the fuzzer keeps the input. The fake reports a closed window at its
// 25th message pump, so a program that loops for ever ends after about 2,500
// statements: the two runs together take about as long as the program
// fuzzer's one (an input that opens and writes a data file in such a loop
// already takes seconds).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "commands/commands.h"
#include "core/engine.h"
#include "core/host.h"
#include "core/loader.h"
#include "core/state.h"
#include "core/step.h"
#include "fuzz/fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"

// After the first screen-size change every further one is refused: an
// accepted change reloads all 1,000 images (see program_fuzzer.cpp).
extern "C" int __real__Z19kit_set_screen_modeiiii(int, int, int, int);
extern "C" int __wrap__Z19kit_set_screen_modeiiii(int width, int height, int bits, int rate) {
  int result = __real__Z19kit_set_screen_modeiiii(width, height, bits, rate);
  fake().screen_mode_result = -1;
  return result;
}

namespace {

constexpr int FUZZ_PUMP_LIMIT = 25;  // statements run in each of the two runs: about 101 times this
constexpr int DATA_FILE_COUNT = 100;

// Handlers that do what C, G, K and T do, through them, under other names.
int32_t calc_through(InterpState* state, const char* args) { return cmd_calc(state, args); }
int32_t graphics_through(InterpState* state, const char* args) { return cmd_graphics(state, args); }
int32_t key_through(InterpState* state, const char* args) { return cmd_key(state, args); }
int32_t text_through(InterpState* state, const char* args) { return cmd_text(state, args); }

// The letters with prepared forms to their own handlers, or to the others.
void swap_handlers(InterpState* state, bool own) {
  state->handlers['C' - 'A'] = own ? cmd_calc : calc_through;
  state->handlers['G' - 'A'] = own ? cmd_graphics : graphics_through;
  state->handlers['K' - 'A'] = own ? cmd_key : key_through;
  state->handlers['T' - 'A'] = own ? cmd_text : text_through;
}

// What one run leaves: a summary of the state after each batch, and at the
// end the whole state, the boxes and the calls.
struct RunRecord {
  std::vector<uint64_t> batches;
  std::vector<std::string> boxes, calls;
};

uint64_t mix(uint64_t hash, uint64_t word) { return (hash ^ word) * 0x100000001b3ull; }

// The state that a program can see: the fields, the memory, the labels and
// the stack up to its depth.
uint64_t summary(const InterpState* s) {
  uint64_t hash = 0xcbf29ce484222325ull;
  hash = mix(hash, static_cast<uint32_t>(s->pos));
  hash = mix(hash, static_cast<uint32_t>(s->mem_ptr));
  hash = mix(hash, static_cast<uint32_t>(s->depth));
  hash = mix(hash, s->error);
  for (int32_t cell : s->mem) hash = mix(hash, static_cast<uint32_t>(cell));
  for (int32_t label : s->labels) hash = mix(hash, static_cast<uint32_t>(label));
  for (int32_t i = 0; i < s->depth && i < STACK_SIZE; i++) hash = mix(hash, static_cast<uint32_t>(s->stack[i]));
  return hash;
}

// The data files as the fuzz folder made them: the first run may write or
// create them, and the second must find them as the first did.
std::string g_data_file0;

void restore_data_files() {
  char path[32];
  for (int n = 0; n < DATA_FILE_COUNT; n++) {
    std::snprintf(path, sizeof path, "dt/file%d.dat", n);
    std::remove(path);
  }
  fuzz_write_file("dt/file0.dat", reinterpret_cast<const uint8_t*>(g_data_file0.data()),
                  g_data_file0.size());
}

// Globals, files and the fake as at the start, the program loaded; false
// when the load refused it.
bool prepare(InterpState* state, bool first_byte_odd) {
  fuzz_reset_globals();
  restore_data_files();
  fake().close_at_pump = FUZZ_PUMP_LIMIT;
  fake().screen_mode_result = first_byte_odd ? 0 : -1;
  ASAN_UNPOISON_MEMORY_REGION(state->program, sizeof state->program);
  std::memset(state->program, 0, sizeof state->program);
  install_commands(state);
  if (load_program(state, "prog.txt") != 0) return false;
  // A read behind the text's zero byte is a fault of its own (see program_fuzzer.cpp).
  size_t end = static_cast<size_t>(state->length) + 1;
  ASAN_POISON_MEMORY_REGION(state->program + end, sizeof state->program - end);
  return true;
}

void run_engine(InterpState* state, bool swaps_handlers, RunRecord* record) {
  engine_reset();
  int32_t batch = 0;
  while (engine_run(state, PUMP_COUNT_LIMIT + 1)) {
    record->batches.push_back(summary(state));
    if (kit_process_messages() != 0) break;
    if (swaps_handlers) swap_handlers(state, ++batch % 2 == 0);
  }
  record->batches.push_back(summary(state));
  swap_handlers(state, true);
}

// The main loop with `step` alone.
void run_step_alone(InterpState* state, RunRecord* record) {
  int32_t count = 0;
  while (state->pos < state->length) {
    if (state->pos < 0 || state->error != 0 || step(state) == 0) break;
    if (++count > PUMP_COUNT_LIMIT) {
      count = 0;
      record->batches.push_back(summary(state));
      if (kit_process_messages() != 0) break;
    }
  }
  record->batches.push_back(summary(state));
}

void finish(InterpState* state, RunRecord* record) {
  ASAN_UNPOISON_MEMORY_REGION(state->program, sizeof state->program);
  record->boxes = fake().boxes;
  record->calls = fake().calls;
}

// The first part of the two states that differs, or nullptr. `text` points
// into each state's own buffer, so it is compared as an offset.
const char* first_difference(const InterpState* a, const InterpState* b) {
  if (a->pos != b->pos || a->mem_ptr != b->mem_ptr || a->length != b->length) return "a position";
  if (a->depth != b->depth || a->error != b->error) return "the depth or the error flag";
  if (a->text - a->program != b->text - b->program) return "the current text";
  if (std::memcmp(a->program, b->program, sizeof a->program) != 0) return "the program text";
  if (std::memcmp(a->mem, b->mem, sizeof a->mem) != 0) return "the memory";
  if (std::memcmp(a->stack, b->stack, sizeof a->stack) != 0) return "the stack";
  if (std::memcmp(a->labels, b->labels, sizeof a->labels) != 0) return "the labels";
  if (std::memcmp(a->handlers, b->handlers, sizeof a->handlers) != 0) return "the command table";
  return nullptr;
}

[[noreturn]] void differ(const char* what) {
  std::fprintf(stderr, "engine_fuzzer: the engine and the step differ in %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > MAX_PROGRAM_SIZE + 1) return 0;
  if (g_data_file0.empty()) {
    fuzz_setup_folder();
    g_data_file0 = fuzz_read_file("dt/file0.dat");
  }
  fuzz_write_file("prog.txt", data, size);
  bool first_byte_odd = size > 0 && (data[0] & 1) != 0;
  bool swaps_handlers = size > 0 && (data[0] & 2) != 0;

  // Two states for the session, built once: the engine's run, kept for the
  // comparison, and the step's.
  static InterpState* engine_state = new_state();
  static InterpState* step_state = new_state();
  if (engine_state == nullptr || step_state == nullptr) return 0;
  static RunRecord engine_record, step_record;
  engine_record = RunRecord();
  step_record = RunRecord();

  g_state = engine_state;
  if (!prepare(engine_state, first_byte_odd)) {
    g_state = nullptr;
    return 0;
  }
  run_engine(engine_state, swaps_handlers, &engine_record);
  finish(engine_state, &engine_record);

  g_state = step_state;
  if (!prepare(step_state, first_byte_odd)) differ("loading");
  run_step_alone(step_state, &step_record);
  finish(step_state, &step_record);
  g_state = nullptr;

  if (engine_record.batches != step_record.batches) differ("the state after a batch");
  const char* field = first_difference(engine_state, step_state);
  if (field != nullptr) differ(field);
  if (engine_record.boxes != step_record.boxes) differ("the boxes");
  if (engine_record.calls != step_record.calls) differ("the kit calls");
  return 0;
}
