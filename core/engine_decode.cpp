// Decoding statements into the engine's instructions. Every reading here
// follows what `step` and the operand parsers would read at the same bytes.
// Where they would report whatever the memory holds (a cell number above 999,
// '@(' without an operand, a byte that begins no statement), the statement
// becomes OP_STEP and is always read by the step. Forms that report only for
// some values (an indexed cell or a pointer offset outside the memory, a
// subroutine number outside 0..999, a full or empty stack) are decoded, and
// the runner tests those values each time before it changes anything.
// Scans that only a skip needs (a false block's end, an else-part's) wait
// for the block's first skip (scan_block_skip): a block that is entered is
// never scanned, so decoding stays linear however deep blocks nest. A
// definition's and an early return's scans are made here, as both always
// scan when they run.
#include <cstring>

#include "core/command_table.h"
#include "core/engine.h"
#include "core/engine_code.h"
#include "core/operands.h"

EngineProgram g_engine;

#define OP_NAME(name) #name,
const char* const OP_NAMES[OP_COUNT] = {ENGINE_OPS(OP_NAME)};
#undef OP_NAME

namespace {

const Reader READ_OPERAND = read_operand<DecodeReading>;
const Reader READ_VARIABLE = read_variable<DecodeReading>;
const Reader READ_MEMORY = read_memory<DecodeReading>;

void set_target(Instr* in, const OperandCode& target) {
  in->tform = target.form;
  in->ta = target.a;
  in->tb = target.b;
}

void set_source(Instr* in, const OperandCode& source) {
  in->sform = source.form;
  in->sa = source.a;
  in->sb = source.b;
}

// A block end whose ']' ends just before `after` goes on there, or past an
// else-part that begins there: that skip is left to the first time the
// block ends.
void set_block_end(const InterpState* s, int32_t after, Instr* in) {
  in->next = after;
  if (s->program[after] == '[') {
    in->aux = after + 1;
    in->scan = NOT_SCANNED;
  } else {
    in->scan = scan_found(after);
  }
}

// The ops of the families, by operator (in the order of OPERATOR_BYTES).
#define SHORT_OPS_ROW(unused, name, byte) {OP_##name##_N, OP_##name##_V},
#define OP_OF(prefix, name, byte) OP_##prefix##_##name,
const uint8_t SHORT_OPS[][2] = {FOR_EACH_OPERATOR(SHORT_OPS_ROW, _)};  // [operator][is a cell]
const uint8_t PAIR_OPS[] = {FOR_EACH_OPERATOR(OP_OF, PAIR)};
const uint8_t OPERATE_OPS[] = {FOR_EACH_OPERATOR(OP_OF, OPERATE)};
#undef SHORT_OPS_ROW
#define FUSED_OP(unused, bits) OP_FUSED_##bits,
const uint8_t FUSED_OPS[] = {FOR_EACH_FUSED(FUSED_OP, _)};  // by FUSED_ bits
#undef FUSED_OP

// Copies the argument text of the command whose letter stands at letter_pos
// into the arena, as the step copies it into g_arg_text; *consumed is
// copy_args's count. The arena offset, or NO_COMMAND_TEXT when it is full.
int32_t cache_arguments(const InterpState* s, int32_t letter_pos, int32_t* consumed) {
  if (g_engine.arg_used > ARG_ARENA_SIZE - ARG_TEXT_ROOM) return NO_COMMAND_TEXT;
  char* text = g_engine.arg_arena + g_engine.arg_used;
  *consumed = copy_args(text, s->program + letter_pos + 1, ';');
  int32_t offset = g_engine.arg_used;
  // copy_args never copies a zero byte, so the text ends at its terminator.
  g_engine.arg_used += static_cast<int32_t>(std::strlen(text)) + 1;
  return offset;
}

// The prepared form that handler offers for args (with the statement's
// target, for a command as a source), kept in the per-program store: its
// index there, or NOT_PREPARED. A text that the preparer refuses gives back
// the room it took.
int32_t prepare_command(CommandHandler handler, const char* args, const CommandTarget* target) {
  CommandPreparer prepare = command_preparer(handler);
  if (prepare == nullptr || g_engine.prepared_used == PREPARED_COMMAND_COUNT) return NOT_PREPARED;
  int32_t room_used = g_engine.room_used;
  PreparedCommand* prepared = &g_engine.prepared[g_engine.prepared_used];
  *prepared = PreparedCommand{};
  if (!prepare(args, target, prepared)) {
    g_engine.room_used = room_used;
    return NOT_PREPARED;
  }
  prepared->handler = handler;
  return g_engine.prepared_used++;
}

// A command whose letter stands at letter_pos, as a statement or as the
// source of target's operator, with the prepared form that the letter's
// present handler offers for its text: OP_COMMAND, OP_OPERATE_COMMAND, or
// OP_STORE_COMMAND where the form takes the store over.
bool decode_command(const InterpState* s, int32_t letter_pos, const CommandTarget* target, Instr* in) {
  int32_t consumed = 0;
  int32_t text = cache_arguments(s, letter_pos, &consumed);
  if (text == NO_COMMAND_TEXT) return false;
  int32_t letter = s->program[letter_pos] - 'A';
  in->aux = text;
  in->sa = letter;
  in->sb = prepare_command(s->handlers[letter], g_engine.arg_arena + text, target);
  in->next = letter_pos + 1 + consumed;
  in->op = OP_COMMAND;
  if (target != nullptr) {
    bool stores = in->sb != NOT_PREPARED && g_engine.prepared[in->sb].stores_target;
    in->op = stores ? OP_STORE_COMMAND : OP_OPERATE_COMMAND;
  }
  return true;
}

// What follows 'c=X' (ending at first_end) and runs as one instruction with
// it: 'c<Y c]', 'c<Y c[' (or with 'c>Y'), the compare and the loop close or
// conditional block; else 'c' with any operator and Y, a pair.
void decode_fusion(const char* text, int32_t first_end, Instr* in) {
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
  OperandCode c, y, close;
  int32_t n = decode_read(READ_VARIABLE, text, first_end, &c);
  if (n <= 0 || c.form != FORM_CELL || c.a != in->ta) return;
  uint8_t o = t[first_end + n];
  const char* op = o != 0 ? std::strchr(OPERATOR_BYTES, o) : nullptr;
  if (op == nullptr) return;
  int32_t m = decode_read(READ_OPERAND, text, first_end + n + 1, &y);
  if (m <= 0 || (y.form != FORM_NUMBER && y.form != FORM_CELL)) return;
  uint8_t x_cell = in->sform == FORM_CELL ? FUSED_X_CELL : 0;
  uint8_t y_cell = y.form == FORM_CELL ? FUSED_Y_CELL : 0;
  in->sb = y.a;
  in->aux = first_end + n + 1 + m;
  in->op = PAIR_OPS[op - OPERATOR_BYTES];
  in->sform = static_cast<uint8_t>(x_cell | y_cell);
  if (o != '<' && o != '>') return;
  int32_t close_pos = first_end + n + 1 + m;
  int32_t k = decode_read(READ_VARIABLE, text, close_pos, &close);
  if (k <= 0 || close.form != FORM_CELL || close.a != in->ta) return;
  uint8_t bracket = t[close_pos + k];
  if (bracket != ']' && bracket != '[') return;
  in->op = FUSED_OPS[x_cell | y_cell | (o == '>' ? FUSED_GREATER : 0) | (bracket == '[' ? FUSED_COND : 0)];
  in->scan = close_pos;
  in->aux = close_pos + k + 1;
}

// The operation on target at position r: an operator with its source, a
// conditional block, a loop close, or nothing (a bare target).
void decode_operation(InterpState* s, int32_t r, const OperandCode& target, Instr* in) {
  const uint8_t* t = reinterpret_cast<const uint8_t*>(s->program);
  set_target(in, target);
  uint8_t o = t[r];
  const char* op = o != 0 ? std::strchr(OPERATOR_BYTES, o) : nullptr;
  if (op != nullptr) {
    in->oper = o;
    OperandCode source;
    int32_t n = decode_read(READ_OPERAND, s->program, r + 1, &source);
    if (n > 0) {
      set_source(in, source);
      int32_t index = static_cast<int32_t>(op - OPERATOR_BYTES);
      in->op = OPERATE_OPS[index];
#define FIND_SHAPE(unused, shape, target_form, source_form)                 \
  if (target.form == (target_form) && source.form == (source_form)) {       \
    static const uint8_t SHAPE_OPS[] = {FOR_EACH_OPERATOR(OP_OF, shape)};  \
    in->op = SHAPE_OPS[index];                                              \
  }
      SHAPES(FIND_SHAPE, _)
#undef FIND_SHAPE
#undef OP_OF
      in->next = r + 1 + n;
      // Division by the numbers 0 and -1 is done apart (apply_cell_operator).
      bool special_divisor = (o == '/' || o == '%') && source.form == FORM_NUMBER &&
                             (source.a == 0 || source.a == -1);
      if (target.form == FORM_CELL && (source.form == FORM_NUMBER || source.form == FORM_CELL) &&
          !special_divisor) {
        in->op = SHORT_OPS[index][source.form == FORM_CELL];
        if (o == '=') decode_fusion(s->program, in->next, in);
      }
      return;
    }
    if (n == NO_OPERAND && is_upper(t[r + 1])) {
      CommandTarget command_target{target, o};
      decode_command(s, r + 1, &command_target, in);
    }
    return;  // any other source reports: OP_STEP
  }
  if (o == '[') {
    in->op = OP_COND;
    in->next = r + 1;
    in->aux = r + 1;
    in->scan = NOT_SCANNED;
  } else if (o == ']') {
    in->op = target.form == FORM_CELL ? OP_LOOP_CLOSE : OP_CLOSE;
    set_block_end(s, r + 1, in);
  } else {
    in->op = OP_BARE;
    in->next = r;
  }
}

// The early return's scan from the '.' at q: the brackets it passes, as a
// list in g_engine.scan_lists, and where it ends. False when the list has no room.
bool decode_early_return(const InterpState* s, int32_t q, Instr* in) {
  const uint8_t* t = reinterpret_cast<const uint8_t*>(s->program);
  int32_t start = g_engine.scan_used;
  if (start > SCAN_LIST_SIZE - 4) return false;
  int32_t used = start + 4;
  int32_t net = 0;      // entries pushed minus entries dropped so far
  int32_t deficit = 0;  // the most entries below the start that a drop reaches
  int32_t rise = -1;    // the most entries above the start before a push; -1: no push
  int32_t i = q + 1;
  while (i < s->length) {
    uint8_t b = t[i];
    if (char_width(b) == 2) {
      i += 2;
      continue;
    }
    if (b == '}') break;
    if (b == ']' || b == '[') {
      if (used == SCAN_LIST_SIZE) return false;
      if (b == '[') {
        if (net > rise) rise = net;
        net++;
        g_engine.scan_lists[used++] = i;
      } else {
        net--;
        if (-net > deficit) deficit = -net;
        g_engine.scan_lists[used++] = -1;
      }
    }
    i++;
  }
  g_engine.scan_lists[start] = used - start - 4;
  g_engine.scan_lists[start + 1] = deficit;
  g_engine.scan_lists[start + 2] = rise;
  g_engine.scan_lists[start + 3] = net;
  g_engine.scan_used = used;
  in->op = OP_EARLY_RETURN;
  in->aux = start;
  in->scan = i < s->length ? scan_found(i) : scan_missing(i);
  return true;
}

// The statement whose first byte (after the separators) is at q.
void decode_at(InterpState* s, int32_t q, Instr* in) {
  const uint8_t* t = reinterpret_cast<const uint8_t*>(s->program);
  uint8_t c = t[q];
  OperandCode operand;
  int32_t n;
  if (is_upper(c)) {
    decode_command(s, q, nullptr, in);
    return;
  }
  switch (c) {
    case '#':
      n = decode_read(READ_OPERAND, s->program, q + 1, &operand);
      if (n <= 0) return;
      set_source(in, operand);
      if (t[q + 1 + n] == '{') {
        in->op = OP_DEFINE;
        in->next = q + 2 + n;
        int32_t saved = s->pos;
        s->pos = in->next;
        s->skip_past('}');  // found or not, the run goes on from where it stopped
        in->scan = s->pos;
        s->pos = saved;
      } else {
        in->op = OP_CALL;
        in->next = q + 1 + n;
        if (operand.form == FORM_NUMBER && operand.a >= 0 && operand.a < LABEL_COUNT) in->op = OP_CALL_NUMBER;
      }
      return;
    case '}':
      in->op = OP_RETURN;
      return;
    case '.':
      decode_early_return(s, q, in);
      return;
    case '[':
      in->op = OP_OPEN;
      in->next = q + 1;
      return;
    case ']':
      in->op = OP_END_BLOCK;
      set_block_end(s, q + 1, in);
      return;
    case '@': {
      uint8_t d = t[q + 1];
      if (d == '(') {
        n = decode_read(READ_MEMORY, s->program, q, &operand);
        if (n > 0) decode_operation(s, q + n, operand, in);
      } else if (d == ':') {
        n = decode_read(READ_VARIABLE, s->program, q + 2, &operand);
        if (n <= 0) return;
        set_target(in, operand);
        in->op = OP_POINTER_SET;
        in->next = q + 2 + n;
      } else if (d == '>' || d == '<') {
        n = decode_read(READ_OPERAND, s->program, q + 2, &operand);
        if (n <= 0) return;
        set_source(in, operand);
        in->op = OP_POINTER_MOVE;
        in->oper = d;
        in->next = q + 2 + n;
        if (operand.form == FORM_NUMBER) {
          // Moving back by k is moving on by -k in the same 32-bit wrapping sum.
          in->op = OP_POINTER_STEP;
          if (d == '<') in->sa = wrap_neg(operand.a);
        }
      } else {
        decode_operation(s, q + 1, OperandCode{FORM_POINTER, 0, 0}, in);
      }
      return;
    }
    default:
      n = decode_read(READ_VARIABLE, s->program, q, &operand);
      if (n > 0) decode_operation(s, q + n, operand, in);
      return;
  }
}

}  // namespace

void decode_statement(InterpState* s, int32_t position) {
  Instr in;
  std::memset(&in, 0, sizeof in);
  in.op = OP_STEP;
  // The separators in front of a statement belong to it, as in the step.
  int32_t q = position;
  bool at_end = false;
  while (s->program[q] == ' ' || s->program[q] == ';') {
    if (++q >= s->length) {
      at_end = true;
      break;
    }
  }
  if (at_end) {
    in.op = OP_END;
  } else {
    decode_at(s, q, &in);
  }
  g_engine.code[position] = in;
  if (position >= g_engine.code_end) g_engine.code_end = position + 1;
}

// The state's own scan is used, its position put back afterwards.
void scan_block_skip(InterpState* s, Instr* in) {
  int32_t saved = s->pos;
  s->pos = in->aux;
  bool found = s->skip_block();
  int32_t end = s->pos;
  s->pos = saved;
  in->scan = found ? scan_found(end) : scan_missing(end);
}

void mark_text_end(int32_t length) {
  g_engine.code[length].op = OP_PAST_TEXT;
  g_engine.code[length + 1].op = OP_PAST_TEXT;
  if (length + 2 > g_engine.code_end) g_engine.code_end = length + 2;
  g_engine.marked_length = length;
}

void* take_prepared_room(int32_t bytes) {
  int32_t words = (bytes + 7) / 8;
  if (bytes < 0 || words > PREPARED_ROOM_WORDS - g_engine.room_used) return nullptr;
  void* room = g_engine.prepared_room + g_engine.room_used;
  g_engine.room_used += words;
  return room;
}

void engine_reset() {
  std::memset(g_engine.code, 0, sizeof(Instr) * static_cast<size_t>(g_engine.code_end));
  g_engine.code_end = 0;
  g_engine.arg_used = 0;
  g_engine.scan_used = 0;
  g_engine.marked_length = 0;
  g_engine.prepared_used = 0;
  g_engine.room_used = 0;
}
