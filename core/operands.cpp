// The parsers of the step and the commands: the grammar's readers with a
// reading that resolves each operand at once and shows what it reports.
#include "core/operands.h"

#include <cstring>

#include "core/messages.h"

namespace {

// Reads operands in `text`: the state's current text, or an argument string
// of a command. A report in an argument string counts its position in that
// string and shows its bytes, as if the string were the current text.
struct StepReading {
  InterpState* state;
  const char* text;
  int32_t cell = 0;  // the cell that the last accepted operand designates

  void syntax_error(int32_t at) {
    if (text == state->text) {
      report_syntax_error(state, at);
      return;
    }
    const char* saved_text = state->text;
    int32_t saved_length = state->length;
    state->text = text;
    state->length = static_cast<int32_t>(std::strlen(text));
    report_syntax_error(state, at);
    state->text = saved_text;
    state->length = saved_length;
  }
  void mem_number(int32_t m) { show_message("Error: Mem number [ %d ]", m); }
  // A cell outside the memory is refused with a syntax error where the
  // reading of its form stopped: at the last byte of an indexed variable,
  // two bytes before the end of a '@(' offset, and both, in that order, when
  // the index of a '@(k(j' offset already falls outside.
  bool accepts(const OperandCode& code, int32_t end) {
    cell = operand_cell(state->mem, state->mem_ptr, code.form, code.a, code.b);
    if (cell >= 0) return true;
    if (code.form == FORM_INDEXED) {
      syntax_error(end - 1);
    } else {
      if (code.form == FORM_POINTER_INDEXED &&
          cell_in_memory(static_cast<int64_t>(code.a) + state->mem[code.b]) < 0) {
        syntax_error(end - 1);
      }
      syntax_error(end - 2);
    }
    return false;
  }
};

// The Operand of what was read: a number, or the accepted cell and its content.
int32_t take(const StepReading& reading, const OperandCode& code, Operand* out) {
  if (code.form == FORM_NONE) {
    out->cell = 0;
    out->value = 0;
    return 0;
  }
  if (code.form == FORM_NUMBER) {
    out->cell = reading.state->mem_ptr;
    out->value = code.a;
    return 1;
  }
  out->cell = reading.cell;
  out->value = reading.state->mem[reading.cell];
  return 1;
}

}  // namespace

int32_t parse_variable(InterpState* state, Operand* out) {
  StepReading reading{state, state->text};
  OperandCode code;
  state->pos = read_variable(state->text, state->pos, &code, reading);
  return take(reading, code, out);
}

int32_t parse_memory(InterpState* state, Operand* out) {
  StepReading reading{state, state->text};
  OperandCode code;
  state->pos = read_memory(state->text, state->pos, &code, reading);
  return take(reading, code, out);
}

int32_t parse_operand(InterpState* state, Operand* out) {
  StepReading reading{state, state->text};
  OperandCode code;
  state->pos = read_operand(state->text, state->pos, &code, reading);
  return take(reading, code, out);
}

int32_t parse_operand_in(InterpState* state, const char* s, Operand* out, int32_t* consumed) {
  out->cell = 0;
  out->value = 0;
  *consumed = 0;
  if (s[0] == 0) return 0;
  StepReading reading{state, s};
  OperandCode code;
  *consumed = read_operand(s, 0, &code, reading);
  return take(reading, code, out) && *consumed >= 1;
}

int32_t parse_operands(InterpState* state, const char* s, int32_t* values, int32_t max,
                       const char** end) {
  if (s[0] == 0) return 0;
  StepReading reading{state, s};
  int32_t at = 0;
  int32_t count = read_operand_list(s, max, &at, reading, [&](int32_t k, const OperandCode& code) {
    Operand operand;
    int32_t ok = take(reading, code, &operand);
    values[k] = operand.value;
    return ok != 0;
  });
  if (end != nullptr) *end = s + at;
  return count;
}
