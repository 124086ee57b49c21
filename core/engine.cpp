// Running the engine's instructions. One function, engine_run, holds the
// loop: it takes the instruction at the position (decoding it at its first
// run), tests what the statement would report, does what the statement does,
// and goes on at the next position. Every instruction whose test fails goes to
// `fallback`, the one place where the reference step runs a statement from
// its position with the state still untouched.
//
// Dispatch is threaded: each instruction ends with the batch check and a jump
// through DISPATCH_TARGETS to the next one, which measured faster than one
// switch at the top of a loop (see docs/performance.md).
#include "core/engine.h"

#include "commands/expr.h"
#include "core/arith.h"
#include "core/engine_code.h"
#include "core/operands.h"
#include "core/step.h"

namespace {

// A command statement's or a command source's value, `pos` standing just
// past its ';' as the handlers expect. A CC expression runs compiled where it
// can, else through the handler, which reports what it finds.
inline int32_t run_command(InterpState* s, const Instr* in) {
  s->pos = in->next;
  int32_t value;
  if (in->sb != NO_COMPILED_EXPRESSION && run_compiled_expression(s, in->sb, &value)) return value;
  return s->handlers[in->sa](s, g_engine.arg_arena + in->aux);
}

// While a sub-parse has the current text (never between statements), every
// statement goes to the step.
bool run_reference(InterpState* s, int32_t count) {
  for (int32_t n = 0; n < count; n++) {
    if (s->pos >= s->length || s->pos < 0 || s->error != 0 || step(s) == 0) return false;
  }
  return true;
}

}  // namespace

// GCC would merge the copies of the dispatch at the end of each instruction
// into one shared jump, which is no better predicted than a switch.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-gcse", "no-crossjumping")))
#endif
bool engine_run(InterpState* s, int32_t count) {
  if (s->text != s->program) return run_reference(s, count);
  if (count <= 0) return true;

  // Same order as Op.
  static void* const DISPATCH_TARGETS[] = {
      &&op_undecoded, &&op_step, &&op_end,
      &&op_set_n, &&op_set_v, &&op_add_n, &&op_add_v, &&op_sub_n, &&op_sub_v,
      &&op_mul_n, &&op_mul_v, &&op_div_n, &&op_div_v, &&op_mod_n, &&op_mod_v,
      &&op_less_n, &&op_less_v, &&op_more_n, &&op_more_v,
      &&op_fused_0, &&op_fused_1, &&op_fused_2, &&op_fused_3,
      &&op_fused_4, &&op_fused_5, &&op_fused_6, &&op_fused_7,
      &&op_fused_8, &&op_fused_9, &&op_fused_10, &&op_fused_11,
      &&op_fused_12, &&op_fused_13, &&op_fused_14, &&op_fused_15,
      &&op_pair_set, &&op_pair_add, &&op_pair_sub, &&op_pair_mul,
      &&op_pair_div, &&op_pair_mod, &&op_pair_less, &&op_pair_more,
      &&op_loop_close,
      &&op_operate_set, &&op_operate_add, &&op_operate_sub, &&op_operate_mul,
      &&op_operate_div, &&op_operate_mod, &&op_operate_less, &&op_operate_more,
#define SHAPE_TARGETS(name, target_form, source_form)                            \
  &&op_##name##_set, &&op_##name##_add, &&op_##name##_sub, &&op_##name##_mul,   \
      &&op_##name##_div, &&op_##name##_mod, &&op_##name##_less, &&op_##name##_more,
      SHAPES(SHAPE_TARGETS)
#undef SHAPE_TARGETS
      &&op_operate_command, &&op_bare,
      &&op_cond, &&op_close, &&op_open, &&op_end_block, &&op_return, &&op_early_return,
      &&op_call, &&op_call_number, &&op_define, &&op_pointer_set, &&op_pointer_move,
      &&op_pointer_step, &&op_command, &&op_past_text,
  };
  static_assert(sizeof DISPATCH_TARGETS / sizeof DISPATCH_TARGETS[0] == OP_PAST_TEXT + 1,
                "one target per Op");

  // The position lives in a register and goes back into the state before
  // the step or a handler runs and before returning: only they read it.
  int32_t* const mem = s->mem;
  int32_t* const stack = s->stack;
  const uint32_t length = static_cast<uint32_t>(s->length);
  int32_t pos = s->pos;
  int32_t left = count;  // statements of the batch not yet finished, the current one included
  const Instr* in;
  int32_t cell, value;

// Ends a statement: on to the next while the batch lasts. Every position that
// an instruction leads to lies in 0..length + 1, and the two past the text
// hold OP_PAST_TEXT, which stops the run as the main loop's test of the
// position would. Only a report sets the error flag, and a handler or the step
// may leave any position, so both are tested after those (NEXT_CHECKED).
#define NEXT_STATEMENT()              \
  do {                                \
    if (--left == 0) goto batch_done; \
    in = &g_engine.code[pos];                \
    goto* DISPATCH_TARGETS[in->op];   \
  } while (0)
#define NEXT_CHECKED()                                                          \
  do {                                                                          \
    if (--left == 0) goto batch_done;                                           \
    if (static_cast<uint32_t>(pos) >= length || s->error != 0) goto stopped; \
    in = &g_engine.code[pos];                                                          \
    goto* DISPATCH_TARGETS[in->op];                                             \
  } while (0)

  if (static_cast<uint32_t>(pos) >= length || s->error != 0) goto stopped;
  // The length stays the same while a program runs: the marks are made once.
  if (static_cast<int32_t>(length) != g_engine.marked_length) mark_text_end(static_cast<int32_t>(length));
  in = &g_engine.code[pos];
  goto* DISPATCH_TARGETS[in->op];

op_undecoded:
  decode_statement(s, pos);
  goto* DISPATCH_TARGETS[in->op];

// The short arithmetic forms: no test needed, nothing can report.
#define ARITHMETIC(label_n, label_v, o)      \
  label_n:                                   \
  apply_cell_operator(o, &mem[in->ta], in->sa);   \
  pos = in->next;                            \
  NEXT_STATEMENT();                          \
  label_v:                                   \
  apply_cell_operator(o, &mem[in->ta], mem[in->sa]); \
  pos = in->next;                            \
  NEXT_STATEMENT();

  ARITHMETIC(op_set_n, op_set_v, '=')
  ARITHMETIC(op_add_n, op_add_v, '+')
  ARITHMETIC(op_sub_n, op_sub_v, '-')
  ARITHMETIC(op_mul_n, op_mul_v, '*')
  ARITHMETIC(op_less_n, op_less_v, '<')
  ARITHMETIC(op_more_n, op_more_v, '>')
#undef ARITHMETIC

// By a number: the decoder leaves 0 and -1 to OP_OPERATE_DIV and _MOD.
op_div_n:
  mem[in->ta] /= in->sa;  // never 0 or -1 here (see OP_DIV_N)
  pos = in->next;
  NEXT_STATEMENT();
op_div_v:
  apply_cell_operator('/', &mem[in->ta], mem[in->sa]);
  pos = in->next;
  NEXT_STATEMENT();
op_mod_n:
  mem[in->ta] %= in->sa;
  pos = in->next;
  NEXT_STATEMENT();
op_mod_v:
  apply_cell_operator('%', &mem[in->ta], mem[in->sa]);
  pos = in->next;
  NEXT_STATEMENT();

// 'c=X c<Y c]' or 'c[', three statements: only when all three fit in the
// batch, so that the pump still comes after every 101st. One copy for each
// shape (bits as in OP_FUSED + FUSED_ bits), so that none is tested here.
// Y is read after c is written: Y may be c itself.
#define FUSED(label, bits)                                                        \
  label: {                                                                        \
    int32_t x = ((bits) & FUSED_X_CELL) != 0 ? mem[in->sa] : in->sa;              \
    mem[in->ta] = x;                                                              \
    if (left < 3) {                                                               \
      pos = in->next;                                                             \
      NEXT_STATEMENT();                                                           \
    }                                                                             \
    int32_t y = ((bits) & FUSED_Y_CELL) != 0 ? mem[in->sb] : in->sb;              \
    if (((bits) & FUSED_GREATER) != 0 ? x > y : x < y) {                          \
      mem[in->ta] = 1;                                                            \
      int32_t depth = s->depth;                                                   \
      if (((bits) & FUSED_COND) == 0 && depth > 0) {                              \
        pos = stack[depth - 1]; /* the loop repeats */                            \
        left -= 2;                                                                \
        NEXT_STATEMENT();                                                         \
      }                                                                           \
      if (((bits) & FUSED_COND) != 0 && depth < STACK_SIZE) {                     \
        stack[depth] = in->aux; /* the block is entered */                        \
        s->depth = depth + 1;                                                     \
        pos = in->aux;                                                            \
        left -= 2;                                                                \
        NEXT_STATEMENT();                                                         \
      }                                                                           \
    } else {                                                                      \
      mem[in->ta] = 0;                                                            \
    }                                                                             \
    /* The loop ends, the block is skipped, or the stack stands in the way: */    \
    /* 'c]' or 'c[' runs as a statement of its own. */                            \
    pos = in->scan;                                                               \
    left--;                                                                       \
    NEXT_STATEMENT();                                                             \
  }

  FUSED(op_fused_0, 0) FUSED(op_fused_1, 1) FUSED(op_fused_2, 2) FUSED(op_fused_3, 3)
  FUSED(op_fused_4, 4) FUSED(op_fused_5, 5) FUSED(op_fused_6, 6) FUSED(op_fused_7, 7)
  FUSED(op_fused_8, 8) FUSED(op_fused_9, 9) FUSED(op_fused_10, 10) FUSED(op_fused_11, 11)
  FUSED(op_fused_12, 12) FUSED(op_fused_13, 13) FUSED(op_fused_14, 14) FUSED(op_fused_15, 15)
#undef FUSED

// 'c=X c+Y' and the like: two statements when the batch has room for both.
#define PAIR(label, o)                                                     \
  label:                                                                   \
  mem[in->ta] = (in->sform & FUSED_X_CELL) != 0 ? mem[in->sa] : in->sa;    \
  if (left < 2) {                                                          \
    pos = in->next;                                                        \
    NEXT_STATEMENT();                                                      \
  }                                                                        \
  apply_cell_operator(o, &mem[in->ta], (in->sform & FUSED_Y_CELL) != 0 ? mem[in->sb] : in->sb); \
  pos = in->aux;                                                           \
  left--;                                                                  \
  NEXT_STATEMENT();

  PAIR(op_pair_set, '=')
  PAIR(op_pair_add, '+')
  PAIR(op_pair_sub, '-')
  PAIR(op_pair_mul, '*')
  PAIR(op_pair_div, '/')
  PAIR(op_pair_mod, '%')
  PAIR(op_pair_less, '<')
  PAIR(op_pair_more, '>')
#undef PAIR

op_loop_close:
  cell = in->ta;
  goto close;
op_close:
  cell = operand_cell(mem, s->mem_ptr, in->tform, in->ta, in->tb);
  if (cell < 0) goto fallback;
close:
  if (mem[cell] == 0) goto end_block;
  if (s->depth == 0) goto fallback;
  pos = stack[s->depth - 1];
  NEXT_STATEMENT();

op_end_block:
end_block:
  if (s->depth == 0) goto fallback;
  s->depth--;
  if (in->scan < 0) goto skip_missing;  // an else-part without its ']'
  pos = in->scan;
  NEXT_STATEMENT();

op_cond:
  cell = operand_cell(mem, s->mem_ptr, in->tform, in->ta, in->tb);
  if (cell < 0) goto fallback;
  if (mem[cell] != 0) {
    if (s->depth >= STACK_SIZE) goto fallback;
    stack[s->depth++] = in->next;
    pos = in->next;
    NEXT_STATEMENT();
  }
  if (in->scan < 0) goto skip_missing;
  pos = in->scan;
  NEXT_STATEMENT();

// Any target and operand source: both are tested before the cell changes.
#define OPERATE(label, o)                                                           \
  label:                                                                            \
  cell = operand_cell(mem, s->mem_ptr, in->tform, in->ta, in->tb);                                    \
  if (cell < 0 || !operand_value(mem, s->mem_ptr, in->sform, in->sa, in->sb, &value)) goto fallback; \
  apply_cell_operator(o, &mem[cell], value);                                             \
  pos = in->next;                                                                   \
  NEXT_STATEMENT();

  OPERATE(op_operate_set, '=')
  OPERATE(op_operate_add, '+')
  OPERATE(op_operate_sub, '-')
  OPERATE(op_operate_mul, '*')
  OPERATE(op_operate_div, '/')
  OPERATE(op_operate_mod, '%')
  OPERATE(op_operate_less, '<')
  OPERATE(op_operate_more, '>')

// The same with the forms known: one copy for each shape.
#define SHAPED(label, o, target_form, source_form)                                \
  label:                                                                          \
  cell = operand_cell(mem, s->mem_ptr, target_form, in->ta, in->tb);                                \
  if (cell < 0 || !operand_value(mem, s->mem_ptr, source_form, in->sa, in->sb, &value)) goto fallback; \
  apply_cell_operator(o, &mem[cell], value);                                           \
  pos = in->next;                                                                 \
  NEXT_STATEMENT();
#define SHAPE_HANDLERS(name, target_form, source_form)         \
  SHAPED(op_##name##_set, '=', target_form, source_form)       \
  SHAPED(op_##name##_add, '+', target_form, source_form)       \
  SHAPED(op_##name##_sub, '-', target_form, source_form)       \
  SHAPED(op_##name##_mul, '*', target_form, source_form)       \
  SHAPED(op_##name##_div, '/', target_form, source_form)       \
  SHAPED(op_##name##_mod, '%', target_form, source_form)       \
  SHAPED(op_##name##_less, '<', target_form, source_form)      \
  SHAPED(op_##name##_more, '>', target_form, source_form)

  SHAPES(SHAPE_HANDLERS)
#undef SHAPE_HANDLERS
#undef SHAPED
#undef OPERATE

op_operate_command:
  cell = operand_cell(mem, s->mem_ptr, in->tform, in->ta, in->tb);
  if (cell < 0) goto fallback;
  value = run_command(s, in);
  pos = s->pos;
  // The cell is read again: the command may have written it.
  apply_cell_operator(static_cast<char>(in->oper), &mem[cell], value);
  NEXT_CHECKED();

op_bare:
  if (operand_cell(mem, s->mem_ptr, in->tform, in->ta, in->tb) < 0) goto fallback;
  pos = in->next;
  NEXT_STATEMENT();

op_open:
  if (s->depth >= STACK_SIZE) goto fallback;
  stack[s->depth++] = in->next;
  pos = in->next;
  NEXT_STATEMENT();

op_return:
  if (s->depth == 0) goto fallback;
  pos = stack[--s->depth];
  NEXT_STATEMENT();

op_early_return: {
  // The scan's pushes and drops, replayed from its list, once every one of
  // them is known to fit the stack as it stands.
  const int32_t* list = g_engine.scan_lists + in->aux;
  int32_t entries = list[0], deficit = list[1], rise = list[2], net = list[3];
  int32_t depth = s->depth;
  if (depth < deficit || depth + rise >= STACK_SIZE || (in->scan >= 0 && depth + net <= 0)) {
    goto fallback;
  }
  for (int32_t i = 4; i < 4 + entries; i++) {
    if (list[i] >= 0) {
      stack[depth++] = list[i];
    } else {
      depth--;
    }
  }
  if (in->scan >= 0) {
    pos = stack[--depth];  // the '}' returns
  } else {
    pos = ~in->scan;  // the end of the text: the run ends
  }
  s->depth = depth;
  NEXT_STATEMENT();
}

op_call:
  if (!operand_value(mem, s->mem_ptr, in->sform, in->sa, in->sb, &value) || value < 0 || value >= LABEL_COUNT ||
      s->depth >= STACK_SIZE) {
    goto fallback;
  }
  stack[s->depth++] = in->next;
  pos = s->labels[value];
  NEXT_STATEMENT();

op_call_number:
  if (s->depth >= STACK_SIZE) goto fallback;
  stack[s->depth++] = in->next;
  pos = s->labels[in->sa];
  NEXT_STATEMENT();

op_define:
  if (!operand_value(mem, s->mem_ptr, in->sform, in->sa, in->sb, &value) || value < 0 || value >= LABEL_COUNT) {
    goto fallback;
  }
  s->labels[value] = in->next;
  pos = in->scan;
  NEXT_STATEMENT();

op_pointer_set:
  cell = operand_cell(mem, s->mem_ptr, in->tform, in->ta, in->tb);
  if (cell < 0) goto fallback;
  s->mem_ptr = cell;
  pos = in->next;
  NEXT_STATEMENT();

op_pointer_move: {
  if (!operand_value(mem, s->mem_ptr, in->sform, in->sa, in->sb, &value)) goto fallback;
  int32_t moved = in->oper == '>' ? wrap_add(s->mem_ptr, value) : wrap_sub(s->mem_ptr, value);
  if (cell_in_memory(moved) < 0) goto fallback;
  s->mem_ptr = moved;
  pos = in->next;
  NEXT_STATEMENT();
}

op_pointer_step: {
  int32_t moved = wrap_add(s->mem_ptr, in->sa);
  if (cell_in_memory(moved) < 0) goto fallback;
  s->mem_ptr = moved;
  pos = in->next;
  NEXT_STATEMENT();
}

op_command:
  run_command(s, in);
  pos = s->pos;
  NEXT_CHECKED();

op_past_text:
  goto stopped;

op_end:
  // Nothing but separators up to the end of the text.
  s->pos = static_cast<int32_t>(length);
  return false;

skip_missing:
  // A block to skip without its ']': the run ends without a message.
  s->pos = ~in->scan;
  return false;

op_step:
fallback:
  s->pos = pos;
  if (step(s) == 0) return false;
  pos = s->pos;
  NEXT_CHECKED();

batch_done:
  s->pos = pos;
  return true;

stopped:
  s->pos = pos;
  return false;
#undef NEXT_STATEMENT
#undef NEXT_CHECKED
}
