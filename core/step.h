// Executes one statement of the program text from `pos`, with the separators
// in front of it: operators on cells, blocks, conditions, loops, subroutine
// definitions, calls and returns, the memory pointer, and command dispatch.
// Calls, blocks and the early-return scan share one stack of positions.
#pragma once

#include <cstdint>

#include "core/state.h"

// 1 to continue, 0 to stop the run (end of text, a syntax error, or a block
// to skip that has no closing ']').
int32_t step(InterpState* state);

// Runs up to count statements as the main loop does: each only while `pos`
// lies in 0..length-1 and the error flag is clear, and none after a step that
// asked to stop. True when all count ran, false when the run has stopped.
// Statements that loops are made of are decoded at their first run and kept
// by position: forget_decoded must come before the first run_steps of a
// program, and again whenever the program text has changed.
bool run_steps(InterpState* state, int32_t count);
void forget_decoded();
