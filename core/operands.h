// The operand grammar, defined once: the forms of an operand (a number
// literal, a variable 'x', 'x12', 'x(y3', a memory reference '@', '@(5',
// '@(x'), how each is read from a text (read_operand and the readers under
// it), and how each finds its cell with the present memory and pointer
// (operand_cell). Everything that reads operands goes through these: the
// step and the commands read them each time they run (the parse_ functions,
// which show what a malformed operand reports), while the engine's decoder,
// the commands' preparers and the expression compiler read them once and
// resolve their cells when they run. The readers look at single bytes and stop at the zero byte that
// ends every text; they never look at `length`.
#pragma once

#include <cstdint>

#include "core/arith.h"
#include "core/state.h"

enum OperandForm : uint8_t {
  FORM_NONE,             // no operand: nothing of the forms stands there, or it was refused
  FORM_NUMBER,           // the number a
  FORM_CELL,             // cell a: 'x', 'x12'
  FORM_INDEXED,          // cell a + the content of cell b: 'x(y3'; may fall outside the memory
  FORM_POINTER,          // cell mem_ptr: '@'
  FORM_POINTER_NUMBER,   // cell mem_ptr + a: '@(5'; may fall outside
  FORM_POINTER_CELL,     // cell mem_ptr + the content of cell a: '@(k'; may fall outside
  FORM_POINTER_INDEXED,  // cell mem_ptr + the content of the indexed cell (a, b): '@(k(j'
};

// An operand as the text gives it, before any cell is looked at.
struct OperandCode {
  uint8_t form;  // OperandForm
  int32_t a, b;  // as the form says
};

// What the step and the commands get from a parse.
struct Operand {
  int32_t cell;   // the memory cell designated; unused for a number
  int32_t value;  // the content of `cell`, or the number; 0 after a failure
};

// --- cells ------------------------------------------------------------------

inline int32_t cell_in_memory(int64_t cell) {
  return (cell >= 0 && cell < MEM_CELLS) ? static_cast<int32_t>(cell) : -1;
}

// The cell that an operand of the form designates now; -1 where it lies
// outside the memory, where the parsers refuse it. An indexed cell is the
// exact sum of a cell number and a cell's content; a '@(' cell is the
// pointer plus the offset, wrapping at 32 bits like all of the language's
// arithmetic. The pointer itself lies in the memory whenever an operand is
// read: a statement that would move it out stops the run. A number
// designates no cell.
inline __attribute__((always_inline)) int32_t operand_cell(const int32_t* mem, int32_t mem_ptr,
                                                           uint8_t form, int32_t a, int32_t b) {
  switch (form) {
    case FORM_CELL: return a;
    case FORM_INDEXED: return cell_in_memory(static_cast<int64_t>(a) + mem[b]);
    case FORM_POINTER: return mem_ptr;
    case FORM_POINTER_NUMBER: return cell_in_memory(wrap_add(mem_ptr, a));
    case FORM_POINTER_CELL: return cell_in_memory(wrap_add(mem_ptr, mem[a]));
    case FORM_POINTER_INDEXED: {
      int32_t index = cell_in_memory(static_cast<int64_t>(a) + mem[b]);
      return index < 0 ? -1 : cell_in_memory(wrap_add(mem_ptr, mem[index]));
    }
    default: return -1;
  }
}

// An operand's value now; false where its cell lies outside the memory.
inline __attribute__((always_inline)) bool operand_value(const int32_t* mem, int32_t mem_ptr,
                                                         uint8_t form, int32_t a, int32_t b,
                                                         int32_t* value) {
  if (form == FORM_NUMBER) {
    *value = a;
    return true;
  }
  int32_t cell = operand_cell(mem, mem_ptr, form, a, b);
  if (cell < 0) return false;
  *value = mem[cell];
  return true;
}

// --- reading ------------------------------------------------------------------

// Number of bytes of the literal at text (0..11; 0: none): '-' or a digit,
// then at most ten more digits; its value saturated into *result.
inline int32_t parse_number(const char* text, int32_t* result) {
  *result = 0;
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
  bool negative = t[0] == '-';
  if (!negative && !is_digit(t[0])) return 0;
  // At most ten digits follow the first byte, so the magnitude fits in 64 bits.
  int64_t magnitude = negative ? 0 : t[0] - '0';
  int32_t n = 1;
  while (n < 11 && is_digit(t[n])) {
    magnitude = magnitude * 10 + (t[n] - '0');
    n++;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  *result = static_cast<int32_t>(value);
  return n;
}

// The readers take the text, the offset `at` to read from, and a reading
// policy R that hears what a malformed form reports:
//   void syntax_error(int32_t at);  a syntax error at byte `at` of the text
//   void mem_number(int32_t m);     the "Error: Mem number [ %d ]" box; reading goes on
//   bool accepts(const OperandCode& code, int32_t end);
//     whether a variable or memory reference just read (ending at `end`) is
//     taken: the step resolves it at once and reports a cell outside the
//     memory; the decoders take it and leave the test to the run.
// Each returns the offset where it stopped, with *out's form FORM_NONE when
// no operand was read there.

// The forms of a variable, without resolving them.
template <class R>
inline int32_t read_variable_form(const char* text, int32_t at, OperandCode* out, R& reading) {
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
  out->form = FORM_NONE;
  if (!is_lower(t[at])) return at;
  int32_t base = (t[at] - 'a') * CELLS_PER_VARIABLE;
  at++;
  if (t[at] == '(') {
    at++;
    if (!is_lower(t[at])) {
      reading.syntax_error(at - 1);  // at the '('
      return at;
    }
    int32_t index_base = (t[at] - 'a') * CELLS_PER_VARIABLE;
    at++;
    int32_t m = 0;
    if (is_digit(t[at])) at += parse_number(text + at, &m);
    if (m >= CELLS_PER_VARIABLE) {
      // Told, and read as cell 0 of the index variable.
      reading.mem_number(m);
      m = 0;
    }
    *out = OperandCode{FORM_INDEXED, base, index_base + m};
    return at;
  }
  int32_t n = 0;
  if (is_digit(t[at])) {
    at += parse_number(text + at, &n);
    if (n >= CELLS_PER_VARIABLE) {
      reading.mem_number(n);
      reading.syntax_error(at - 1);  // at the number's last digit
      return at;
    }
  }
  *out = OperandCode{FORM_CELL, base + n, 0};
  return at;
}

template <class R>
inline int32_t read_variable(const char* text, int32_t at, OperandCode* out, R& reading) {
  at = read_variable_form(text, at, out, reading);
  if (out->form != FORM_NONE && !reading.accepts(*out, at)) out->form = FORM_NONE;
  return at;
}

// '@', or '@(' with a number or a variable as the offset.
template <class R>
inline int32_t read_memory(const char* text, int32_t at, OperandCode* out, R& reading) {
  out->form = FORM_NONE;
  if (text[at] != '@') return at;
  at++;
  if (text[at] != '(') {
    *out = OperandCode{FORM_POINTER, 0, 0};
  } else {
    at++;
    int32_t k = 0;
    int32_t taken = parse_number(text + at, &k);
    if (taken > 0) {
      at += taken;
      *out = OperandCode{FORM_POINTER_NUMBER, k, 0};
    } else {
      OperandCode offset;
      at = read_variable_form(text, at, &offset, reading);
      if (offset.form == FORM_NONE) {
        reading.syntax_error(at - 2);
        return at;
      }
      *out = offset.form == FORM_CELL ? OperandCode{FORM_POINTER_CELL, offset.a, 0}
                                      : OperandCode{FORM_POINTER_INDEXED, offset.a, offset.b};
    }
  }
  if (!reading.accepts(*out, at)) out->form = FORM_NONE;
  return at;
}

// Any operand: a memory reference, else a number, else a variable. A failed
// '@(' form goes on with a number or a variable behind what it took.
template <class R>
inline int32_t read_operand(const char* text, int32_t at, OperandCode* out, R& reading) {
  if (text[at] == '@') {
    at = read_memory(text, at, out, reading);
    if (out->form != FORM_NONE) return at;
  }
  int32_t number;
  int32_t taken = parse_number(text + at, &number);
  if (taken > 0) {
    *out = OperandCode{FORM_NUMBER, number, 0};
    return at + taken;
  }
  return read_variable(text, at, out, reading);
}

// The reading of the engine's decoder and the expression compiler: an
// operand read once, for good. It notes whether the text reports whatever
// the memory holds (such a text is left to the step and the evaluator, which
// show the report each time), and takes every cell, which the run tests.
struct DecodeReading {
  bool reports = false;  // something on the way would be shown
  void syntax_error(int32_t) { reports = true; }
  void mem_number(int32_t) { reports = true; }
  bool accepts(const OperandCode&, int32_t) { return true; }
};

// What reading an operand once gives besides the bytes it took (>= 1).
constexpr int32_t NO_OPERAND = 0;  // nothing of the form there: the parser fails without a report
constexpr int32_t REPORTS = -1;    // the parser would report, whatever the memory holds

// An operand read once with `read` (read_operand, read_variable or
// read_memory) at byte `at` of text: the bytes it took, NO_OPERAND or REPORTS.
using Reader = int32_t (*)(const char*, int32_t, OperandCode*, DecodeReading&);
inline int32_t decode_read(Reader read, const char* text, int32_t at, OperandCode* out) {
  DecodeReading reading;
  int32_t end = read(text, at, out, reading);
  if (reading.reports) return REPORTS;
  return out->form == FORM_NONE ? NO_OPERAND : end - at;
}

// A comma-separated list of up to max operands from the start of s, read as
// parse_operands reads it: each operand read goes to take(index, code),
// which says whether it counts; the list stops at the first that does not,
// after the max-th, or where no comma follows. A comma behind the last
// operand is taken too. Returns the count; *end is the offset where the
// list stopped. s is not empty.
template <class R, class Take>
inline int32_t read_operand_list(const char* s, int32_t max, int32_t* end, R& reading, Take&& take) {
  int32_t at = 0;
  int32_t count = 0;
  while (count < max) {
    OperandCode code;
    at = read_operand(s, at, &code, reading);
    if (!take(count, code)) break;
    count++;
    if (s[at] != ',') break;
    at++;
  }
  *end = at;
  return count;
}

// The list read once: how many operands parse_operands would read (their
// codes in codes), or REPORTS. *end as there; 0 for an empty s.
inline int32_t decode_operands(const char* s, OperandCode* codes, int32_t max, int32_t* end) {
  *end = 0;
  if (s[0] == 0) return 0;
  DecodeReading reading;
  int32_t count = read_operand_list(s, max, end, reading, [codes](int32_t k, const OperandCode& code) {
    codes[k] = code;
    return code.form != FORM_NONE;
  });
  return reading.reports ? REPORTS : count;
}

// --- parsing, for the step and the commands -------------------------------------
// Each reads at `pos` of the current text, moves `pos` past what it read,
// fills *out and gives 1, or 0 after a failure (out->value 0), having shown
// what the failure reports and set the error flag.
int32_t parse_variable(InterpState* state, Operand* out);
int32_t parse_memory(InterpState* state, Operand* out);
int32_t parse_operand(InterpState* state, Operand* out);
// One operand at the start of the zero-terminated s; 1 when it parsed and
// took at least one byte (*consumed). A report counts its position in s.
// `pos`, `length` and `text` are kept.
int32_t parse_operand_in(InterpState* state, const char* s, Operand* out, int32_t* consumed);
// Up to max comma-separated operands of s into values; returns how many were
// read; *end, when given, is where the list stopped. A failed operand leaves
// 0 in its slot. `pos`, `length` and `text` are kept.
int32_t parse_operands(InterpState* state, const char* s, int32_t* values, int32_t max,
                       const char** end);
