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
