// The command table's prepared forms. A handler may offer a preparer through
// the table: given one argument text, once, it reads what the text alone
// decides (the operands' forms, an expression's steps, the name of a key)
// into a PreparedCommand, whose run then does exactly what the handler does
// with that text, from the state as it is at each run. The handler stays the
// reference: where it would report anything, the run declines with nothing
// changed and the handler runs with the text, and a text that reports
// whatever the memory holds is never prepared. A prepared form belongs to
// the handler that made it, not to the letter: it runs only while that
// handler is still the letter's entry.
//
// A command that stands as the source of an operator ('x=CC...;') is
// prepared with the statement's target and operator, and its form may take
// the store over: it then does the whole statement after the operator, and
// where it declines the reference step runs the statement. Such a form
// reports nothing and neither reads nor moves the position: it computes,
// and stores into the target.
#pragma once

#include <cstdint>

#include "core/operands.h"
#include "core/state.h"

constexpr int32_t PREPARED_OPERANDS = 6;  // the most operands that a prepared form keeps (CH's six)

struct PreparedCommand;

// Runs a prepared form: true with *value what the handler returns; false,
// with nothing changed, where the handler would report.
using PreparedRun = bool (*)(InterpState* state, const PreparedCommand* prepared, int32_t* value);

struct PreparedCommand {
  PreparedRun run;          // the form's run
  CommandHandler handler;   // the handler that prepared it
  const void* data;         // the form's own data: room from take_prepared_room, or the argument text
  int32_t number;           // a number of the form's own (what K reads)
  int32_t count;            // operands kept in `operands`
  OperandCode operands[PREPARED_OPERANDS];  // in the order the handler reads them
  bool stores_target;       // run applies the operator to the target itself; *value is unused
};

// The target and the operator of a statement whose source is a command.
struct CommandTarget {
  OperandCode operand;  // the target, as the statement reads it
  uint8_t oper;         // the operator byte, one of "=+-*/%<>"
};

// Fills *out from args, the argument text of one command (zero-terminated,
// and kept unchanged as long as the program's prepared forms are), and says
// whether the text has a prepared form. target is the statement's target
// when the command is an operator's source, else nullptr; the preparer may
// then set stores_target. `handler` is set by the caller.
using CommandPreparer = bool (*)(const char* args, const CommandTarget* target, PreparedCommand* out);

// The preparer that the command table offers with handler, or nullptr.
CommandPreparer command_preparer(CommandHandler handler);

// Room for a prepared form's own data (8-byte aligned), from the same
// per-program store as the prepared forms: nullptr when the store is full,
// and the text is then not prepared. Only preparers ask for room.
void* take_prepared_room(int32_t bytes);

// The usual preparations: one operand as parse_operand_in reads it, or a
// list of exactly count operands where the handler reads up to that many
// with parse_operands, kept in *out with the form's run. False where the
// text holds fewer, or reading it reports whatever the memory holds.
inline bool prepare_operand(const char* text, PreparedRun run, PreparedCommand* out) {
  if (decode_read(read_operand<DecodeReading>, text, 0, &out->operands[0]) <= 0) return false;
  out->count = 1;
  out->run = run;
  return true;
}
inline bool prepare_operands(const char* text, int32_t count, PreparedRun run, PreparedCommand* out) {
  int32_t end;
  if (decode_operands(text, out->operands, count, &end) < count) return false;
  out->count = count;
  out->run = run;
  return true;
}

// The values of the operands kept with the present memory and pointer, as
// the handler's reading would give them; false where one's cell lies
// outside the memory, where that reading reports.
inline bool prepared_values(const InterpState* state, const PreparedCommand* prepared, int32_t* values) {
  for (int32_t k = 0; k < prepared->count; k++) {
    const OperandCode& code = prepared->operands[k];
    if (!operand_value(state->mem, state->mem_ptr, code.form, code.a, code.b, &values[k])) return false;
  }
  return true;
}

// The run of a form of one kept operand, whose work with the operand's value
// is apply's, the handler's own piece: *value is what apply answers.
template <int32_t (*apply)(InterpState*, int32_t)>
bool run_with_value(InterpState* state, const PreparedCommand* prepared, int32_t* value) {
  int32_t v;
  if (!prepared_values(state, prepared, &v)) return false;
  *value = apply(state, v);
  return true;
}
