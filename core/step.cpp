// The statement step, the reference for every statement: the engine
// (core/engine.cpp) runs it wherever a statement would report. It allocates
// nothing: arguments go into g_arg_text, and positions into the state's fixed
// stack.
#include "core/step.h"

#include <cstring>

#include "core/arith.h"
#include "core/messages.h"
#include "core/operands.h"

namespace {

// "Error: Stack over" or "Error: Stack zero", then the syntax error at q.
void report_stack_error(InterpState* s, const char* text, int32_t q) {
  show_message("%s", text);
  report_syntax_error(s, q);
}

inline void push(InterpState* s, int32_t p, int32_t q) {
  if (s->depth < STACK_SIZE) {
    s->stack[s->depth++] = p;
  } else {
    report_stack_error(s, "Error: Stack over", q);
  }
}

inline bool pop(InterpState* s, int32_t* p, int32_t q) {
  if (s->depth > 0) {
    *p = s->stack[--s->depth];
    return true;
  }
  report_stack_error(s, "Error: Stack zero", q);
  return false;
}

// A '}' at `pos`: jump to the popped position, or to 0 on an empty stack.
int32_t do_return(InterpState* s) {
  int32_t back = 0;
  if (!pop(s, &back, s->pos - 1)) back = 0;
  s->pos = back;
  return 1;
}

// A ']' at `pos` that ends a block: drop its entry, pass the ']', and skip an
// else-part that follows directly.
int32_t end_block(InterpState* s) {
  int32_t dropped;
  pop(s, &dropped, s->pos - 1);
  s->pos++;
  if (s->text[s->pos] == '[') {
    s->pos++;
    return s->skip_block() ? 1 : 0;
  }
  return 1;
}

int32_t early_return(InterpState* s) {
  s->pos++;
  while (s->pos < s->length) {
    uint8_t b = static_cast<uint8_t>(s->text[s->pos]);
    if (char_width(b) == 2) {
      s->pos += 2;
    } else if (b == '}') {
      return do_return(s);
    } else if (b == ']') {
      int32_t dropped;
      pop(s, &dropped, s->pos - 1);
      s->pos++;
    } else if (b == '[') {
      push(s, s->pos, s->pos - 1);
      s->pos++;
    } else {
      s->pos++;
    }
  }
  return 1;
}

int32_t syntax_error(InterpState* s) {
  report_syntax_error(s, s->pos - 1);
  return 0;
}

// Runs the command whose letter stands at `pos` and gives its value.
inline int32_t run_command(InterpState* s) {
  int32_t letter = s->text[s->pos] - 'A';
  s->pos++;
  s->pos += copy_args(g_arg_text, s->text + s->pos, ';');
  return s->handlers[letter](s, g_arg_text);
}

// The operation on target cell `target`, whose value was `before` when the
// target was parsed; `pos` stands at the operation's first byte.
inline __attribute__((always_inline)) int32_t operate(InterpState* s, int32_t target, int32_t before) {
  char o = s->text[s->pos];
  switch (o) {
    case '%': case '*': case '+': case '-': case '/': case '<': case '=': case '>': {
      s->pos++;
      Operand source;
      int32_t v;
      if (parse_operand(s, &source)) {
        v = source.value;
      } else if (is_upper(s->text[s->pos])) {
        v = run_command(s);
      } else {
        return syntax_error(s);
      }
      // Read again: a command used as a value may have written the target.
      apply_cell_operator(o, &s->mem[target], v);
      return 1;
    }
    case '[':
      s->pos++;
      if (before != 0) {
        push(s, s->pos, s->pos - 1);
        return 1;
      }
      return s->skip_block() ? 1 : 0;
    case ']':
      if (before == 0) return end_block(s);
      if (s->depth > 0) {
        s->pos = s->stack[s->depth - 1];
      } else {
        report_stack_error(s, "Error: Stack zero", s->pos - 1);
        s->pos = 0;
      }
      return 1;
    default:
      // A bare target does nothing; the next statement begins at o.
      return 1;
  }
}

int32_t subroutine(InterpState* s) {
  s->pos++;
  Operand number;
  if (!parse_operand(s, &number)) return syntax_error(s);
  int32_t v = number.value;
  if (v < 0 || v >= LABEL_COUNT) return syntax_error(s);
  if (s->text[s->pos] == '{') {
    s->pos++;
    s->labels[v] = s->pos;
    s->skip_past('}');  // without a '}' the run ends at the end of the text
    return 1;
  }
  push(s, s->pos, s->pos - 1);
  s->pos = s->labels[v];
  return 1;
}

int32_t memory_statement(InterpState* s) {
  s->pos++;
  char d = s->text[s->pos];
  Operand op;
  switch (d) {
    case '(':
      s->pos--;
      if (!parse_memory(s, &op)) return 0;
      return operate(s, op.cell, op.value);
    case ':':
      s->pos++;
      if (!parse_variable(s, &op)) return syntax_error(s);
      s->mem_ptr = op.cell;
      return 1;
    case '>':
    case '<': {
      s->pos++;
      if (!parse_operand(s, &op)) return syntax_error(s);
      s->mem_ptr = d == '>' ? wrap_add(s->mem_ptr, op.value) : wrap_sub(s->mem_ptr, op.value);
      if (s->mem_ptr < 0 || s->mem_ptr >= MEM_CELLS) return syntax_error(s);
      return 1;
    }
    default:
      return operate(s, s->mem_ptr, s->mem[s->mem_ptr]);
  }
}

}  // namespace

int32_t step(InterpState* s) {
  if (s->pos >= s->length) return 0;
  while (s->text[s->pos] == ' ' || s->text[s->pos] == ';') {
    if (++s->pos >= s->length) return 0;
  }
  char c = s->text[s->pos];
  if (is_upper(c)) {
    run_command(s);
    return 1;
  }
  switch (c) {
    case '#': return subroutine(s);
    case '}': return do_return(s);
    case '.': return early_return(s);
    case '[':
      s->pos++;
      push(s, s->pos, s->pos - 1);
      return 1;
    case ']': return end_block(s);
    case '@': return memory_statement(s);
    default: {
      Operand target;
      if (!parse_variable(s, &target)) return syntax_error(s);
      return operate(s, target.cell, target.value);
    }
  }
}
