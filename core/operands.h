// Operand parsers: a number literal, a variable ('x', 'x12', 'x(y3') or a
// memory reference ('@', '@(5', '@(x'), read at `pos` of the current text.
// They look at single bytes and stop at the zero byte that ends every text;
// they never look at `length`. A parser that reports sets the error flag and
// still returns; the run ends at the statement's end.
#pragma once

#include <cstdint>

#include "core/state.h"

struct Operand {
  int32_t cell;   // the memory cell designated; unused for a number
  int32_t value;  // the content of `cell`, or the number; 0 after a failure
};

// Number of bytes of the literal at text (0..11; 0: none), its value saturated into *result.
inline int32_t parse_number(const char* text, int32_t* result) {
  *result = 0;
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
  bool negative = t[0] == '-';
  if (!negative && static_cast<unsigned>(t[0] - '0') > 9) return 0;
  // At most ten digits follow the first byte, so the magnitude fits in 64 bits.
  int64_t magnitude = negative ? 0 : t[0] - '0';
  int32_t n = 1;
  while (n < 11 && static_cast<unsigned>(t[n] - '0') <= 9) {
    magnitude = magnitude * 10 + (t[n] - '0');
    n++;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  *result = static_cast<int32_t>(value);
  return n;
}

// The full parsers: every form, and the reports of the malformed ones.
int32_t parse_variable_full(InterpState* state, Operand* out);
int32_t parse_operand_full(InterpState* state, Operand* out);
int32_t parse_memory(InterpState* state, Operand* out);

// The variable form that loops are made of: a letter alone, or with a cell
// number of at most three digits ('x', 'x12'). The bytes it takes at t, with
// the cell in *cell; 0 for every other form, which only the full parser reads.
inline int32_t read_short_variable(const uint8_t* t, int32_t* cell) {
  unsigned letter = static_cast<unsigned>(t[0] - 'a');
  if (letter >= 26 || t[1] == '(') return 0;
  int32_t n = 1;
  int32_t index = 0;
  while (static_cast<unsigned>(t[n] - '0') <= 9) {
    if (n == 4) return 0;  // a number that may pass 999
    index = index * 10 + (t[n] - '0');
    n++;
  }
  *cell = static_cast<int32_t>(letter) * CELLS_PER_VARIABLE + index;
  return n;
}

// 1 with *out filled and `pos` moved past the operand, or 0.
inline int32_t parse_variable(InterpState* state, Operand* out) {
  int32_t cell;
  int32_t n = read_short_variable(reinterpret_cast<const uint8_t*>(state->text) + state->pos, &cell);
  if (n == 0) return parse_variable_full(state, out);
  state->pos += n;
  out->cell = cell;
  out->value = state->mem[cell];
  return 1;
}

// Tries a memory reference, then a number, then a variable.
inline int32_t parse_operand(InterpState* state, Operand* out) {
  const char* t = state->text + state->pos;
  // A failed '@(' form goes on with a number or a variable behind what it
  // took: the full parser keeps that order.
  if (t[0] == '@') return parse_operand_full(state, out);
  if (t[0] == '-' || static_cast<unsigned>(t[0] - '0') <= 9) {
    int32_t number;
    state->pos += parse_number(t, &number);
    out->cell = state->mem_ptr;
    out->value = number;
    return 1;
  }
  return parse_variable(state, out);
}
// One operand at the start of the zero-terminated s; 1 when it parsed and
// took at least one byte (*consumed). `pos`, `length` and `text` are kept.
int32_t parse_operand_in(InterpState* state, const char* s, Operand* out, int32_t* consumed);
// Up to max comma-separated operands of s into values; returns how many were
// read; *end, when given, is where the list stopped. `pos`, `length` and `text` are kept.
int32_t parse_operands(InterpState* state, const char* s, int32_t* values, int32_t max,
                       const char** end);
