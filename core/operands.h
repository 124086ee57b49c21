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
int32_t parse_number(const char* text, int32_t* result);
// 1 with *out filled and `pos` moved past the operand, or 0.
int32_t parse_variable(InterpState* state, Operand* out);
int32_t parse_memory(InterpState* state, Operand* out);
int32_t parse_operand(InterpState* state, Operand* out);
// One operand at the start of the zero-terminated s; 1 when it parsed and
// took at least one byte (*consumed). `pos`, `length` and `text` are kept.
int32_t parse_operand_in(InterpState* state, const char* s, Operand* out, int32_t* consumed);
// Up to max comma-separated operands of s into values; returns how many were
// read; *end, when given, is where the list stopped. `pos`, `length` and `text` are kept.
int32_t parse_operands(InterpState* state, const char* s, int32_t* values, int32_t max,
                       const char** end);
