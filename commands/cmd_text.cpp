// Command letter T: loads text tables (TL), draws a table line (TG) or the
// string buffer (TBG), copies a line into the buffer (TB) and fills the
// buffer's first '$' with a number (TBI) or a line (TBS). Any other first
// byte followed by an operand shows the text behind that byte.
#include "commands/command_state.h"
#include "commands/commands.h"
#include "commands/decimal.h"
#include "commands/string_buffer.h"
#include "commands/text_draw.h"
#include "commands/text_table.h"
#include "core/command_table.h"
#include "core/messages.h"
#include "core/operands.h"

constexpr int32_t TABLE_COUNT = 100;

// Rejected arguments are reported 4 bytes before `pos`, which stands just
// past the statement's ';' in the program text.
static int32_t syntax_error(InterpState* state) {
  report_syntax_error(state, state->pos - 4);
  return 0;
}

static int32_t out_of_memory(InterpState* state) {
  show_message("Error: Out of memory");
  state->error = 1;
  return 0;
}

static int32_t load_table(InterpState* state, int32_t n) {
  if (static_cast<uint32_t>(n) >= static_cast<uint32_t>(TABLE_COUNT)) {
    show_message("Error: Text File No Over = %d", n);
    state->error = 1;
    return 0;
  }
  int32_t result = load_text_table(n);
  if (result == TEXT_TABLE_NO_FILE) {
    show_message("Error: Text Open = %d", n);
    state->error = 1;
    return 0;
  }
  if (result == TEXT_TABLE_NO_MEMORY) return out_of_memory(state);
  return state->error != 0 ? 0 : g_commands.text_table.count;
}

// TG: the position list begins one byte after the line operand (its comma,
// whatever that byte is), and is empty when the operand ends the text.
static const char* table_line_list(const char* after_operand) {
  return after_operand[0] != 0 ? after_operand + 1 : after_operand;
}

static int32_t draw_table_line(InterpState* state, int32_t n, const char* after_operand) {
  const char* list = table_line_list(after_operand);
  int32_t position[2];
  if (parse_operands(state, list, position, 2, nullptr) < 2) return syntax_error(state);
  return draw_text_lines(position[0], position[1], text_table_line(n));
}

static int32_t copy_line(InterpState* state, int32_t n) {
  if (!assign_string_buffer(text_table_line(n))) return out_of_memory(state);
  return state->error != 0 ? 0 : g_commands.string_buffer.length;
}

static int32_t fill_placeholder(InterpState* state, const char* t) {
  int32_t inserted = replace_first_dollar(t);
  if (inserted == STRING_BUFFER_NO_MEMORY) return out_of_memory(state);
  return inserted;
}

static int32_t insert_number(InterpState* state, int32_t v) {
  char digits[DECIMAL_ROOM];
  format_decimal(v, digits);
  return fill_placeholder(state, digits);
}

static int32_t insert_line(InterpState* state, int32_t n) {
  return fill_placeholder(state, text_table_line(n));
}

// The forms that begin with 'B' and no operand: BG x,y; BI v; BS n.
static int32_t buffer_form(InterpState* state, const char* rest) {
  char form = rest[0];
  if (form == 'G') {
    int32_t position[2];
    if (parse_operands(state, rest + 1, position, 2, nullptr) < 2) return syntax_error(state);
    return draw_text_lines(position[0], position[1], g_commands.string_buffer.text());
  }
  Operand op;
  int32_t consumed;
  if (!parse_operand_in(state, rest + 1, &op, &consumed)) return syntax_error(state);
  if (form == 'I') return insert_number(state, op.value);
  if (form == 'S') return insert_line(state, op.value);
  return syntax_error(state);
}

int32_t cmd_text(InterpState* state, const char* args) {
  if (args[0] == 0) return syntax_error(state);
  char letter = args[0];
  const char* rest = args + 1;
  Operand op;
  int32_t consumed;
  if (parse_operand_in(state, rest, &op, &consumed)) {
    switch (letter) {
      case 'L': return load_table(state, op.value);
      case 'G': return draw_table_line(state, op.value, rest + consumed);
      case 'B': return copy_line(state, op.value);
      default: show_message("%s", rest); return 0;
    }
  }
  if (letter != 'B' || rest[0] == 0) return syntax_error(state);
  return buffer_form(state, rest);
}

// The prepared forms of TG, TB, TBG, TBI and TBS: the operands read once,
// the work as in the handler. TL loads a file, whose failures show only
// when it is tried, and any other letter shows a box: both are read at
// every run.

namespace {

bool run_table_line(InterpState* state, const PreparedCommand* prepared, int32_t* value) {
  int32_t v[3];  // the line, x, y
  if (!prepared_values(state, prepared, v)) return false;
  *value = draw_text_lines(v[1], v[2], text_table_line(v[0]));
  return true;
}

bool run_draw_buffer(InterpState* state, const PreparedCommand* prepared, int32_t* value) {
  int32_t position[2];
  if (!prepared_values(state, prepared, position)) return false;
  *value = draw_text_lines(position[0], position[1], g_commands.string_buffer.text());
  return true;
}

bool kept(int32_t count, PreparedRun run, PreparedCommand* out) {
  out->count = count;
  out->run = run;
  return true;
}

}  // namespace

bool prepare_text(const char* args, const CommandTarget*, PreparedCommand* out) {
  if (args[0] == 0) return false;
  char letter = args[0];
  const char* rest = args + 1;
  OperandCode* operands = out->operands;
  int32_t end;
  int32_t taken = decode_read(read_operand<DecodeReading>, rest, 0, &operands[0]);
  if (taken == REPORTS) return false;
  if (taken > 0) {
    if (letter == 'B') return kept(1, run_with_value<copy_line>, out);
    if (letter != 'G') return false;
    if (decode_operands(table_line_list(rest + taken), operands + 1, 2, &end) < 2) return false;
    return kept(3, run_table_line, out);
  }
  if (letter != 'B' || rest[0] == 0) return false;
  char form = rest[0];
  switch (form) {
    case 'G': return prepare_operands(rest + 1, 2, run_draw_buffer, out);
    case 'I': return prepare_operand(rest + 1, run_with_value<insert_number>, out);
    case 'S': return prepare_operand(rest + 1, run_with_value<insert_line>, out);
    default: return false;  // reported, after the operand is read
  }
}
