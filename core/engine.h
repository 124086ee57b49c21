// The fast statement engine: the main loop's way of running statements. Each
// statement is decoded once, at its first run, into an instruction kept by its
// text position; later runs take the instruction instead of reading the text.
// An instruction first tests every condition under which the statement would
// report (a full or empty stack, a cell or pointer outside the memory, a bad
// operand); when one holds, the reference `step` runs that statement from its
// position instead, so every message, position and state change is the step's
// own. The instructions depend only on the program text, which does not change
// while a program runs.
#pragma once

#include <cstdint>

#include "core/state.h"

// Forgets everything decoded from a program: the instructions, cached argument
// texts, cached scans, and the commands' prepared forms with their data. Part
// of the reset of the run state before a program runs (reset_run_state), and
// before engine_run meets a program other than the one it last ran.
void engine_reset();

// Runs up to count statements as the main loop does: each only while `pos`
// lies in 0..length-1 and the error flag is clear, and none after a statement
// that asked to stop. True when all count ran, false when the run has stopped.
bool engine_run(InterpState* state, int32_t count);
