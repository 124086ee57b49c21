// Fuzz target: an expression and a memory state. The first 20 bytes give
// the memory pointer and four values from which the first cells of every
// variable are filled, and the low bits of the first byte also pick a target
// and an operator; the rest, up to a zero byte, is the expression text. The
// text is evaluated over a scrambled token array and over a cleared one,
// then compiled and run: the compiled form must give the evaluator's value
// and show nothing, or decline only where the evaluator reports, and a text
// that is not compiled must be one that reports. Compiled with the target, it
// must leave the memory as the evaluator's value applied to the target does,
// or decline with the memory untouched where the evaluator or the target
// reports. A disagreement aborts, so that the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/expr.h"
#include "core/arith.h"
#include "core/command_table.h"
#include "core/engine.h"
#include "core/state.h"
#include "fuzz/fuzz_support.h"
#include "platform/fake/fake_platform.h"

namespace {

constexpr size_t HEADER_BYTES = 20;
constexpr int32_t CELLS_FILLED = 12;  // of each variable

int32_t read_int32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Every cell that an operand can name directly gets a value: the header's
// values in even cells, small ones of either sign in odd cells, so that
// indexed forms land both inside and outside the memory.
void fill_memory(InterpState* state, const uint8_t* header) {
  int32_t values[4];
  for (int i = 0; i < 4; i++) values[i] = read_int32(header + 4 + 4 * i);
  std::memset(state->mem, 0, sizeof state->mem);
  for (int32_t letter = 0; letter < 26; letter++) {
    for (int32_t k = 0; k < CELLS_FILLED; k++) {
      int32_t cell = letter * CELLS_PER_VARIABLE + k;
      state->mem[cell] = k % 2 == 0 ? values[(letter + k / 2) % 4] : (letter * 397 + k * 131) % 4000 - 2000;
    }
  }
  state->mem_ptr = static_cast<int32_t>(read_int32(header) & 0x7fffffff) % MEM_CELLS;
}

// Targets of 'T o= CC...;': w, w(y3, '@', '@(k1' (k1 an odd, small cell),
// '@(-5', '@(x(y'; and the operators.
const OperandCode TARGETS[] = {
    {FORM_CELL, 22000, 0},         {FORM_INDEXED, 22000, 24003}, {FORM_POINTER, 0, 0},
    {FORM_POINTER_CELL, 10001, 0}, {FORM_POINTER_NUMBER, -5, 0}, {FORM_POINTER_INDEXED, 23000, 24000},
};
const char OPERATORS[] = "=+-*/%<>";

struct Outcome {
  int32_t value;
  uint8_t error;
  std::vector<std::string> boxes;
};

Outcome evaluate(InterpState* state, const char* text) {
  fake_reset();
  state->error = 0;
  Outcome outcome;
  outcome.value = eval_expression(state, text);
  outcome.error = state->error;
  outcome.boxes = fake().boxes;
  if (state->text != state->program || state->pos != state->length) std::abort();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER_BYTES) return 0;
  static InterpState* state = nullptr;
  if (state == nullptr) {
    fuzz_setup_folder();
    state = new_state();
    if (state == nullptr) std::abort();
    // The evaluator reports four bytes before `pos`, in the current text.
    const char statement[] = "z=CC...;";
    std::memcpy(state->program, statement, sizeof statement);
    state->length = static_cast<int32_t>(sizeof statement - 1);
  }
  state->pos = state->length;
  state->text = state->program;
  fill_memory(state, data);
  std::string text(reinterpret_cast<const char*>(data + HEADER_BYTES), size - HEADER_BYTES);
  text.resize(std::strlen(text.c_str()));

  for (int i = 0; i < TOKEN_SLOTS; i++) {
    g_tokens[i].kind = static_cast<int32_t>((data[i % size] + i) % TOKEN_KIND_COUNT);
    g_tokens[i].value = read_int32(data + i % (HEADER_BYTES - 3));
  }
  Outcome expected = evaluate(state, text.c_str());
  std::memset(g_tokens, 0, sizeof g_tokens);
  Outcome cleared = evaluate(state, text.c_str());
  if (cleared.value != expected.value || cleared.error != expected.error ||
      cleared.boxes != expected.boxes) {
    std::abort();
  }

  engine_reset();
  PreparedCommand prepared{};
  if (!compile_expression(text.c_str(), nullptr, &prepared)) {
    if (expected.boxes.empty()) std::abort();
    return 0;
  }
  fake_reset();
  state->error = 0;
  std::vector<int32_t> memory(state->mem, state->mem + MEM_CELLS);
  int32_t value = 0;
  bool ran = prepared.run(state, &prepared, &value);
  if (!fake().boxes.empty() || state->error != 0) std::abort();
  if (ran && (value != expected.value || !expected.boxes.empty() || expected.error != 0)) std::abort();
  if (!ran && expected.boxes.empty()) std::abort();
  if (std::memcmp(memory.data(), state->mem, sizeof state->mem) != 0) std::abort();

  // The same text as the source of a statement's operator.
  CommandTarget target{TARGETS[data[0] % 6], static_cast<uint8_t>(OPERATORS[(data[0] / 6) % 8])};
  PreparedCommand store{};
  if (!compile_expression(text.c_str(), &target, &store) || !store.stores_target) std::abort();
  int32_t cell = operand_cell(state->mem, state->mem_ptr, target.operand.form, target.operand.a,
                              target.operand.b);
  bool stores = expected.boxes.empty() && cell >= 0;
  if (stores) apply_cell_operator(static_cast<char>(target.oper), &memory[cell], expected.value);
  if (store.run(state, &store, &value) != stores) std::abort();
  if (!fake().boxes.empty() || state->error != 0) std::abort();
  if (std::memcmp(memory.data(), state->mem, sizeof state->mem) != 0) std::abort();
  return 0;
}
