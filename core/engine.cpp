// Running the engine's instructions. One function, engine_run, holds the
// loop: it takes the instruction at the position (decoding it at its first
// run), tests what the statement would report, does what the statement does,
// and goes on at the next position. Every instruction whose test fails goes to
// `fallback`, the one place where the reference step runs a statement from
// its position with the state still untouched.
//
// The handlers are the cases of one dispatch over the op, one per op of
// ENGINE_OPS (engine_code.h), written with vmdispatch / vmcase / vmbreak:
// threaded through a label table, or a plain switch when built with
// QORVEL_SWITCH_DISPATCH (CMakeLists.txt says which measured faster).
#include "core/engine.h"

#include "core/arith.h"
#include "core/engine_code.h"
#include "core/operands.h"
#include "core/step.h"

namespace {

// A command statement's or a command source's value, `pos` standing just
// past its ';' as the handlers expect. The prepared form runs where there is
// one and the letter's handler is still the one that made it; where it
// declines, or there is none, the handler runs with the text and reports
// what it finds.
inline int32_t run_command(InterpState* s, const Instr* in) {
  s->pos = in->next;
  CommandHandler handler = s->handlers[in->sa];
  if (in->sb != NOT_PREPARED) {
    const PreparedCommand* prepared = &g_engine.prepared[in->sb];
    int32_t value;
    if (prepared->handler == handler && prepared->run(s, prepared, &value)) return value;
  }
  return handler(s, g_engine.arg_arena + in->aux);
}

// While a sub-parse has the current text (never between statements), every
// statement goes to the step.
bool run_reference(InterpState* s, int32_t count) {
  for (int32_t n = 0; n < count; n++) {
    if (s->pos >= s->length || s->pos < 0 || s->error != 0 || step(s) == 0) return false;
  }
  return true;
}

// A short operator by a number: the decoder leaves the divisors 0 and -1 to
// the general op, so '/' and '%' divide without testing the divisor. o is a
// constant wherever this is used, and the tests fold away.
inline __attribute__((always_inline)) void apply_by_number(char o, int32_t* cell, int32_t v) {
  if (o == '/') {
    *cell /= v;
  } else if (o == '%') {
    *cell %= v;
  } else {
    apply_cell_operator(o, cell, v);
  }
}

}  // namespace

bool engine_run(InterpState* s, int32_t count) {
  if (s->text != s->program) return run_reference(s, count);
  if (count <= 0) return true;

  // The position lives in a register and goes back into the state before
  // the step or a handler runs and before returning: only they read it.
  int32_t* const mem = s->mem;
  int32_t* const stack = s->stack;
  const uint32_t length = static_cast<uint32_t>(s->length);
  int32_t pos = s->pos;
  int32_t left = count;  // statements of the batch not yet finished, the current one included
  Instr* in;
  int32_t cell, value;

// A handler ends with vmbreak: the statement is finished, and the next one
// runs while the batch lasts. Every position that an instruction leads to
// lies in 0..length + 1, and the two past the text hold OP_PAST_TEXT, which
// stops the run as the main loop's test of the position would. Only a report
// sets the error flag, and a handler or the step may leave any position, so
// both are tested after those (vmbreak_checked; on the batch's last
// statement the next batch's start tests them). vmredispatch runs the
// instruction at the position again without finishing a statement.
#ifdef QORVEL_SWITCH_DISPATCH
#define vmdispatch(o) switch (o)
#define vmcase(name) case OP_##name:
#define vmbreak break
#define vmbreak_checked                                                                  \
  if (left > 1 && (static_cast<uint32_t>(pos) >= length || s->error != 0)) goto stopped; \
  break
#else
  // Threaded: each handler ends with a jump of its own through a table of
  // label addresses, same order as ENGINE_OPS, so that the processor
  // predicts each op's successor apart.
#define OP_LABEL(name) &&L_OP_##name,
  static void* const DISPATCH_TARGETS[] = {ENGINE_OPS(OP_LABEL)};
#undef OP_LABEL
#define vmdispatch(o) goto* DISPATCH_TARGETS[o];
#define vmcase(name) L_OP_##name:
#define vmbreak                        \
  {                                    \
    if (--left == 0) goto batch_done;  \
    in = &g_engine.code[pos];          \
    goto* DISPATCH_TARGETS[in->op];    \
  }
#define vmbreak_checked                                                              \
  {                                                                                  \
    if (--left == 0) goto batch_done;                                                \
    if (static_cast<uint32_t>(pos) >= length || s->error != 0) goto stopped;         \
    in = &g_engine.code[pos];                                                        \
    goto* DISPATCH_TARGETS[in->op];                                                  \
  }
#endif
#define vmredispatch continue

  if (static_cast<uint32_t>(pos) >= length || s->error != 0) goto stopped;
  // The length stays the same while a program runs: the marks are made once.
  if (static_cast<int32_t>(length) != g_engine.marked_length) mark_text_end(static_cast<int32_t>(length));
  in = &g_engine.code[pos];

  for (;;) {
    vmdispatch(in->op) {
      vmcase(UNDECODED)
        decode_statement(s, pos);
        vmredispatch;

// The short arithmetic forms: no test needed, nothing can report.
#define SHORT_CASES(unused, name, o)                  \
  vmcase(name##_N)                                    \
    apply_by_number(o, &mem[in->ta], in->sa);         \
    pos = in->next;                                   \
    vmbreak;                                          \
  vmcase(name##_V)                                    \
    apply_cell_operator(o, &mem[in->ta], mem[in->sa]); \
    pos = in->next;                                   \
    vmbreak;
      FOR_EACH_OPERATOR(SHORT_CASES, _)
#undef SHORT_CASES

// 'c=X c<Y c]' or 'c[', three statements: only when all three fit in the
// batch, so that the pump still comes after every 101st. One case for each
// shape (FUSED_ bits), so that none of the bits is tested here. Y is read
// after c is written: Y may be c itself.
#define FUSED_CASE(unused, bits)                                                  \
  vmcase(FUSED_##bits) {                                                          \
    int32_t x = ((bits) & FUSED_X_CELL) != 0 ? mem[in->sa] : in->sa;              \
    mem[in->ta] = x;                                                              \
    if (left < 3) {                                                               \
      pos = in->next;                                                             \
      vmbreak;                                                                    \
    }                                                                             \
    int32_t y = ((bits) & FUSED_Y_CELL) != 0 ? mem[in->sb] : in->sb;              \
    if (((bits) & FUSED_GREATER) != 0 ? x > y : x < y) {                          \
      mem[in->ta] = 1;                                                            \
      int32_t depth = s->depth;                                                   \
      if (((bits) & FUSED_COND) == 0 && depth > 0) {                              \
        pos = stack[depth - 1]; /* the loop repeats */                            \
        left -= 2;                                                                \
        vmbreak;                                                                  \
      }                                                                           \
      if (((bits) & FUSED_COND) != 0 && depth < STACK_SIZE) {                     \
        stack[depth] = in->aux; /* the block is entered */                        \
        s->depth = depth + 1;                                                     \
        pos = in->aux;                                                            \
        left -= 2;                                                                \
        vmbreak;                                                                  \
      }                                                                           \
    } else {                                                                      \
      mem[in->ta] = 0;                                                            \
    }                                                                             \
    /* The loop ends, the block is skipped, or the stack stands in the way: */    \
    /* 'c]' or 'c[' runs as a statement of its own. */                            \
    pos = in->scan;                                                               \
    left--;                                                                       \
    vmbreak;                                                                      \
  }
      FOR_EACH_FUSED(FUSED_CASE, _)
#undef FUSED_CASE

// 'c=X c+Y' and the like: two statements when the batch has room for both.
#define PAIR_CASE(unused, name, o)                                                           \
  vmcase(PAIR_##name)                                                                        \
    mem[in->ta] = (in->sform & FUSED_X_CELL) != 0 ? mem[in->sa] : in->sa;                    \
    if (left < 2) {                                                                          \
      pos = in->next;                                                                        \
      vmbreak;                                                                               \
    }                                                                                        \
    apply_cell_operator(o, &mem[in->ta], (in->sform & FUSED_Y_CELL) != 0 ? mem[in->sb] : in->sb); \
    pos = in->aux;                                                                           \
    left--;                                                                                  \
    vmbreak;
      FOR_EACH_OPERATOR(PAIR_CASE, _)
#undef PAIR_CASE

      vmcase(LOOP_CLOSE)
        cell = in->ta;
        goto close;
      vmcase(CLOSE)
        cell = operand_cell(mem, s->mem_ptr, in->tform, in->ta, in->tb);
        if (cell < 0) goto fallback;
      close:
        if (mem[cell] == 0) goto end_block;
        if (s->depth == 0) goto fallback;
        pos = stack[s->depth - 1];
        vmbreak;

      vmcase(END_BLOCK)
      end_block:
        if (s->depth == 0) goto fallback;
        s->depth--;
        goto skip;

      vmcase(COND)
        cell = operand_cell(mem, s->mem_ptr, in->tform, in->ta, in->tb);
        if (cell < 0) goto fallback;
        if (mem[cell] != 0) {
          if (s->depth >= STACK_SIZE) goto fallback;
          stack[s->depth++] = in->next;
          pos = in->next;
          vmbreak;
        }
      skip:
        // Past the block skipped: by the scan kept from its first skip.
        if (in->scan < 0) {
          if (in->scan != NOT_SCANNED) goto skip_missing;
          scan_block_skip(s, in);
          goto skip;
        }
        pos = in->scan;
        vmbreak;

// Any target and operand source: both are tested before the cell changes.
// The ops of a shape are the same with the forms known to the compiler.
#define OPERATE_CASE(op, o, target_form, source_form)                                          \
  vmcase(op)                                                                                   \
    cell = operand_cell(mem, s->mem_ptr, target_form, in->ta, in->tb);                         \
    if (cell < 0 || !operand_value(mem, s->mem_ptr, source_form, in->sa, in->sb, &value)) {    \
      goto fallback;                                                                           \
    }                                                                                          \
    apply_cell_operator(o, &mem[cell], value);                                                 \
    pos = in->next;                                                                            \
    vmbreak;
#define OPERATE_ANY(unused, name, o) OPERATE_CASE(OPERATE_##name, o, in->tform, in->sform)
#define SHAPED_CASES(unused, shape, target_form, source_form) \
  FOR_EACH_OPERATOR(SHAPED_CASE, shape, target_form, source_form)
#define SHAPED_CASE(shape, target_form, source_form, name, o) \
  OPERATE_CASE(shape##_##name, o, target_form, source_form)
      FOR_EACH_OPERATOR(OPERATE_ANY, _)
      SHAPES(SHAPED_CASES, _)
#undef SHAPED_CASE
#undef SHAPED_CASES
#undef OPERATE_ANY
#undef OPERATE_CASE

      vmcase(OPERATE_COMMAND)
        cell = operand_cell(mem, s->mem_ptr, in->tform, in->ta, in->tb);
        if (cell < 0) goto fallback;
        value = run_command(s, in);
        pos = s->pos;
        // The cell is read again: the command may have written it.
        apply_cell_operator(static_cast<char>(in->oper), &mem[cell], value);
        vmbreak_checked;

      // The prepared form does all that the statement does after its
      // operator; where it declines, or the letter has another handler now,
      // the step runs the statement. Such a form reports nothing and reads no
      // position (command_table.h), so neither needs a test afterwards.
      vmcase(STORE_COMMAND) {
        const PreparedCommand* prepared = &g_engine.prepared[in->sb];
        if (s->handlers[in->sa] != prepared->handler || !prepared->run(s, prepared, &value)) goto fallback;
        pos = in->next;
        vmbreak;
      }

      vmcase(BARE)
        if (operand_cell(mem, s->mem_ptr, in->tform, in->ta, in->tb) < 0) goto fallback;
        pos = in->next;
        vmbreak;

      vmcase(OPEN)
        if (s->depth >= STACK_SIZE) goto fallback;
        stack[s->depth++] = in->next;
        pos = in->next;
        vmbreak;

      vmcase(RETURN)
        if (s->depth == 0) goto fallback;
        pos = stack[--s->depth];
        vmbreak;

      vmcase(EARLY_RETURN) {
        // The scan's pushes and drops, replayed from its list, once every one
        // of them is known to fit the stack as it stands.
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
        vmbreak;
      }

      vmcase(CALL)
        if (!operand_value(mem, s->mem_ptr, in->sform, in->sa, in->sb, &value) || value < 0 ||
            value >= LABEL_COUNT || s->depth >= STACK_SIZE) {
          goto fallback;
        }
        stack[s->depth++] = in->next;
        pos = s->labels[value];
        vmbreak;

      vmcase(CALL_NUMBER)
        if (s->depth >= STACK_SIZE) goto fallback;
        stack[s->depth++] = in->next;
        pos = s->labels[in->sa];
        vmbreak;

      vmcase(DEFINE)
        if (!operand_value(mem, s->mem_ptr, in->sform, in->sa, in->sb, &value) || value < 0 ||
            value >= LABEL_COUNT) {
          goto fallback;
        }
        s->labels[value] = in->next;
        pos = in->scan;
        vmbreak;

      vmcase(POINTER_SET)
        cell = operand_cell(mem, s->mem_ptr, in->tform, in->ta, in->tb);
        if (cell < 0) goto fallback;
        s->mem_ptr = cell;
        pos = in->next;
        vmbreak;

      vmcase(POINTER_MOVE) {
        if (!operand_value(mem, s->mem_ptr, in->sform, in->sa, in->sb, &value)) goto fallback;
        int32_t moved = in->oper == '>' ? wrap_add(s->mem_ptr, value) : wrap_sub(s->mem_ptr, value);
        if (cell_in_memory(moved) < 0) goto fallback;
        s->mem_ptr = moved;
        pos = in->next;
        vmbreak;
      }

      vmcase(POINTER_STEP) {
        int32_t moved = wrap_add(s->mem_ptr, in->sa);
        if (cell_in_memory(moved) < 0) goto fallback;
        s->mem_ptr = moved;
        pos = in->next;
        vmbreak;
      }

      vmcase(COMMAND)
        run_command(s, in);
        pos = s->pos;
        vmbreak_checked;

      vmcase(PAST_TEXT)
        goto stopped;

      vmcase(END)
        // Nothing but separators up to the end of the text.
        s->pos = static_cast<int32_t>(length);
        return false;

      vmcase(STEP)
      fallback:
        s->pos = pos;
        if (step(s) == 0) return false;
        pos = s->pos;
        vmbreak_checked;
    }
    // The end of vmbreak under the switch.
    if (--left == 0) goto batch_done;
    in = &g_engine.code[pos];
  }

skip_missing:
  // A block to skip without its ']': the run ends without a message.
  s->pos = ~in->scan;
  return false;

batch_done:
  s->pos = pos;
  return true;

stopped:
  s->pos = pos;
  return false;
#undef vmdispatch
#undef vmcase
#undef vmbreak
#undef vmbreak_checked
#undef vmredispatch
}
