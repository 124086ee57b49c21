// The operand forms, tried in the order memory reference, number, variable.
#include "core/operands.h"

#include <cstring>

#include "core/messages.h"

static inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
static inline bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// A cell outside the memory, reachable only through an indexed variable, is
// refused like a rejected target: a syntax error at the last byte read.
static int32_t refuse_cell(InterpState* state, Operand* out) {
  out->cell = 0;
  out->value = 0;
  report_syntax_error(state, state->pos - 1);
  return 0;
}

int32_t parse_variable_full(InterpState* state, Operand* out) {
  out->cell = 0;
  out->value = 0;
  const char* t = state->text;
  if (!is_lower(t[state->pos])) return 0;
  int32_t base = (t[state->pos] - 'a') * CELLS_PER_VARIABLE;
  state->pos++;
  int32_t index = 0;
  if (t[state->pos] == '(') {
    state->pos++;
    if (!is_lower(t[state->pos])) {
      report_syntax_error(state, state->pos - 1);
      return 0;
    }
    int32_t index_base = (t[state->pos] - 'a') * CELLS_PER_VARIABLE;
    state->pos++;
    int32_t m = 0;
    if (is_digit(t[state->pos])) state->pos += parse_number(t + state->pos, &m);
    if (m > 999) {
      show_message("Error: Mem number [ %d ]", m);
      m = 0;
    }
    index = state->mem[index_base + m];
  } else if (is_digit(t[state->pos])) {
    int32_t n = 0;
    state->pos += parse_number(t + state->pos, &n);
    if (n > 999) {
      show_message("Error: Mem number [ %d ]", n);
      report_syntax_error(state, state->pos - 1);
      return 0;
    }
    index = n;
  }
  int64_t cell = static_cast<int64_t>(base) + index;
  if (cell < 0 || cell >= MEM_CELLS) return refuse_cell(state, out);
  out->cell = static_cast<int32_t>(cell);
  out->value = state->mem[out->cell];
  return 1;
}

int32_t parse_memory(InterpState* state, Operand* out) {
  out->cell = state->mem_ptr;
  out->value = 0;
  const char* t = state->text;
  if (t[state->pos] != '@') return 0;
  state->pos++;
  if (t[state->pos] != '(') {
    out->value = state->mem[state->mem_ptr];
    return 1;
  }
  state->pos++;
  int32_t k = 0;
  int32_t taken = parse_number(t + state->pos, &k);
  state->pos += taken;
  bool has_offset = taken > 0;
  if (!has_offset) {
    Operand var;
    has_offset = parse_variable(state, &var) != 0;
    k = var.value;
  }
  if (has_offset) {
    // The sum wraps at 32 bits like all of the language's arithmetic.
    int32_t cell = static_cast<int32_t>(static_cast<uint32_t>(state->mem_ptr) + static_cast<uint32_t>(k));
    if (cell >= 0 && cell < MEM_CELLS) {
      out->cell = cell;
      out->value = state->mem[cell];
      return 1;
    }
  }
  report_syntax_error(state, state->pos - 2);
  return 0;
}

int32_t parse_operand_full(InterpState* state, Operand* out) {
  if (parse_memory(state, out)) return 1;
  int32_t number = 0;
  int32_t taken = parse_number(state->text + state->pos, &number);
  if (taken > 0) {
    state->pos += taken;
    out->value = number;
    return 1;
  }
  return parse_variable(state, out);
}

namespace {
// Points the current text at s for a sub-parse and puts it back afterwards.
struct SubParse {
  InterpState* state;
  int32_t pos, length;
  const char* text;
  SubParse(InterpState* s, const char* str)
      : state(s), pos(s->pos), length(s->length), text(s->text) {
    s->text = str;
    s->length = static_cast<int32_t>(std::strlen(str));
    s->pos = 0;
  }
  ~SubParse() {
    state->pos = pos;
    state->length = length;
    state->text = text;
  }
};
}  // namespace

int32_t parse_operand_in(InterpState* state, const char* s, Operand* out, int32_t* consumed) {
  out->cell = 0;
  out->value = 0;
  *consumed = 0;
  if (s[0] == 0) return 0;
  SubParse sub(state, s);
  int32_t ok = parse_operand(state, out);
  *consumed = state->pos;
  return ok && *consumed >= 1;
}

int32_t parse_operands(InterpState* state, const char* s, int32_t* values, int32_t max,
                       const char** end) {
  if (s[0] == 0) return 0;
  SubParse sub(state, s);
  int32_t count = 0;
  while (count < max) {
    Operand op;
    int32_t ok = parse_operand(state, &op);
    values[count] = op.value;
    if (!ok) break;
    count++;
    if (s[state->pos] != ',') break;
    state->pos++;
  }
  if (end != nullptr) *end = s + state->pos;
  return count;
}
