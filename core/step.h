// Executes one statement of the program text from `pos`, with the separators
// in front of it: operators on cells, blocks, conditions, loops, subroutine
// definitions, calls and returns, the memory pointer, and command dispatch.
// Calls, blocks and the early-return scan share one stack of positions.
// `step` reads the text every time; the main loop runs statements through
// the engine (core/engine.h), which falls back on `step` as its reference.
#pragma once

#include <cstdint>

#include "core/state.h"

// 1 to continue, 0 to stop the run (end of text, a syntax error, or a block
// to skip that has no closing ']').
int32_t step(InterpState* state);

// Stores the result of operator o ('%', '*', '+', '-', '/', '<', '=' or '>')
// on the cell's present value and source value v. Shared by the step and the
// engine, so that both compute every operator alike.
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
