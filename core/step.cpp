// The statement step. It allocates nothing: arguments go into g_arg_text, and
// positions into the state's fixed stack.
#include "core/step.h"

#include <cstring>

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

inline bool is_digit(uint8_t c) { return static_cast<unsigned>(c - '0') <= 9; }

// Stores the result of operator o ('%', '*', '+', '-', '/', '<', '=' or '>')
// on the cell's present value and source value v.
inline __attribute__((always_inline)) void apply_operator(char o, int32_t* cell, int32_t v) {
  uint32_t t = static_cast<uint32_t>(*cell);
  uint32_t u = static_cast<uint32_t>(v);
  switch (o) {
    case '=': *cell = v; break;
    case '+': *cell = static_cast<int32_t>(t + u); break;
    case '-': *cell = static_cast<int32_t>(t - u); break;
    case '*': *cell = static_cast<int32_t>(t * u); break;
    case '/':
      if (v == 0) break;
      // The one quotient beyond 32 bits wraps to itself.
      *cell = (v == -1) ? static_cast<int32_t>(0u - t) : *cell / v;
      break;
    case '%':
      if (v == 0) break;
      *cell = (v == -1) ? 0 : *cell % v;
      break;
    case '<': *cell = static_cast<int32_t>(t) < v ? 1 : 0; break;
    default: *cell = static_cast<int32_t>(t) > v ? 1 : 0; break;
  }
}

// The statements that loops are made of: a short variable as target, then
// one of the eight operators with a number of at most nine digits or a short
// variable as source, or a loop close. The main loop decodes each of them once,
// at its first run, into a `Decoded` entry at its position; later runs take
// the entry instead of the text. Every other statement is marked `GENERAL` and
// read by the general step. An entry depends only on the program bytes from its
// position on, which stay unchanged while a program runs.
enum DecodedForm : uint8_t {
  UNDECODED = 0,  // not yet met (the zero of a cleared entry)
  GENERAL,        // read by the general step
  LOOP_CLOSE,     // 'x]': repeats while x != 0, else the general step ends the block
  // The operators, each with a number and with a variable as source.
  SET_NUMBER, SET_VARIABLE,
  ADD_NUMBER, ADD_VARIABLE,
  SUB_NUMBER, SUB_VARIABLE,
  MUL_NUMBER, MUL_VARIABLE,
  DIV_NUMBER, DIV_VARIABLE,
  MOD_NUMBER, MOD_VARIABLE,
  LESS_NUMBER, LESS_VARIABLE,
  MORE_NUMBER, MORE_VARIABLE,
};

struct Decoded {
  DecodedForm form;
  uint8_t length;   // bytes of the statement
  uint16_t target;  // the target cell, 0..25999
  int32_t source;   // the number, or the source cell
};

// One entry per byte of program text; only the positions where statements
// begin are used. Entries up to `g_decoded_end` may be filled.
Decoded g_decoded[PROGRAM_ROOM];
int32_t g_decoded_end = 0;

DecodedForm operator_form(uint8_t o) {
  switch (o) {
    case '=': return SET_NUMBER;
    case '+': return ADD_NUMBER;
    case '-': return SUB_NUMBER;
    case '*': return MUL_NUMBER;
    case '/': return DIV_NUMBER;
    case '%': return MOD_NUMBER;
    case '<': return LESS_NUMBER;
    case '>': return MORE_NUMBER;
    default: return GENERAL;
  }
}

// The entry of the statement at t; GENERAL for every shape but the above.
Decoded decode(const uint8_t* t) {
  Decoded d{GENERAL, 0, 0, 0};
  int32_t target;
  int32_t n = read_short_variable(t, &target);
  if (n == 0) return d;
  uint8_t o = t[n++];
  if (o == ']') return Decoded{LOOP_CLOSE, static_cast<uint8_t>(n), static_cast<uint16_t>(target), 0};
  DecodedForm form = operator_form(o);
  if (form == GENERAL) return d;
  int32_t v;
  if (is_digit(t[n])) {
    int32_t first = n;
    v = t[n++] - '0';
    while (is_digit(t[n])) {
      if (n - first == 9) return d;  // ten digits may saturate
      v = v * 10 + (t[n++] - '0');
    }
  } else {
    int32_t taken = read_short_variable(t + n, &v);
    if (taken == 0) return d;
    n += taken;
    form = static_cast<DecodedForm>(form + 1);  // the variable source follows the number
  }
  return Decoded{form, static_cast<uint8_t>(n), static_cast<uint16_t>(target), v};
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
      } else if (s->text[s->pos] >= 'A' && s->text[s->pos] <= 'Z') {
        v = run_command(s);
      } else {
        return syntax_error(s);
      }
      // Read again: a command used as a value may have written the target.
      apply_operator(o, &s->mem[target], v);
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
      uint32_t p = static_cast<uint32_t>(s->mem_ptr);
      uint32_t v = static_cast<uint32_t>(op.value);
      s->mem_ptr = static_cast<int32_t>(d == '>' ? p + v : p - v);
      if (s->mem_ptr < 0 || s->mem_ptr >= MEM_CELLS) return syntax_error(s);
      return 1;
    }
    default:
      return operate(s, s->mem_ptr, s->mem[s->mem_ptr]);
  }
}

// One statement; inlined into both callers below so that the main loop's
// batch runs without a call per statement.
inline __attribute__((always_inline)) int32_t step_once(InterpState* s) {
  if (s->pos >= s->length) return 0;
  while (s->text[s->pos] == ' ' || s->text[s->pos] == ';') {
    if (++s->pos >= s->length) return 0;
  }
  char c = s->text[s->pos];
  if (c >= 'A' && c <= 'Z') {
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

}  // namespace

int32_t step(InterpState* s) { return step_once(s); }

void forget_decoded() {
  std::memset(g_decoded, 0, sizeof(Decoded) * static_cast<size_t>(g_decoded_end));
  g_decoded_end = 0;
}

bool run_steps(InterpState* s, int32_t count) {
  // Decoded entries describe the program text only.
  if (s->text != s->program) {
    for (int32_t n = 0; n < count; n++) {
      if (s->pos >= s->length || s->pos < 0 || s->error != 0 || step_once(s) == 0) return false;
    }
    return true;
  }
  // The position lives in a register while decoded statements run, and goes
  // back into the state before the general step and before returning: only
  // the general step and what it calls read it.
  int32_t* const mem = s->mem;
  int32_t pos = s->pos;
  for (int32_t n = 0; n < count; n++) {
    if (pos >= s->length || pos < 0 || s->error != 0) {
      s->pos = pos;
      return false;
    }
    Decoded d = g_decoded[pos];
    if (d.form == UNDECODED) {
      d = decode(reinterpret_cast<const uint8_t*>(s->program) + pos);
      g_decoded[pos] = d;
      if (pos >= g_decoded_end) g_decoded_end = pos + 1;
    }
    int32_t* cell = &mem[d.target];
    int32_t v = d.source;
    switch (d.form) {
      case LOOP_CLOSE:
        if (*cell != 0 && s->depth > 0) {
          pos = s->stack[s->depth - 1];
          continue;
        }
        break;  // ends the block, or reports the empty stack
      case SET_VARIABLE: v = mem[v]; [[fallthrough]];
      case SET_NUMBER: *cell = v; pos += d.length; continue;
      case ADD_VARIABLE: v = mem[v]; [[fallthrough]];
      case ADD_NUMBER: apply_operator('+', cell, v); pos += d.length; continue;
      case SUB_VARIABLE: v = mem[v]; [[fallthrough]];
      case SUB_NUMBER: apply_operator('-', cell, v); pos += d.length; continue;
      case MUL_VARIABLE: v = mem[v]; [[fallthrough]];
      case MUL_NUMBER: apply_operator('*', cell, v); pos += d.length; continue;
      case DIV_VARIABLE: v = mem[v]; [[fallthrough]];
      case DIV_NUMBER: apply_operator('/', cell, v); pos += d.length; continue;
      case MOD_VARIABLE: v = mem[v]; [[fallthrough]];
      case MOD_NUMBER: apply_operator('%', cell, v); pos += d.length; continue;
      case LESS_VARIABLE: v = mem[v]; [[fallthrough]];
      case LESS_NUMBER: apply_operator('<', cell, v); pos += d.length; continue;
      case MORE_VARIABLE: v = mem[v]; [[fallthrough]];
      case MORE_NUMBER: apply_operator('>', cell, v); pos += d.length; continue;
      default: break;
    }
    s->pos = pos;
    int32_t more = step_once(s);
    pos = s->pos;
    if (more == 0) return false;
  }
  s->pos = pos;
  return true;
}
