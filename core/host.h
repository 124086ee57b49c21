// Start-up, the main loop and teardown. Owns the one interpreter state; the
// assets that start-up preloads (the system's own folder, the image and sound
// handles, the text font) are core/assets.h's, included here for its callers.
#pragma once

#include <cstdint>

#include "core/assets.h"
#include "core/state.h"

constexpr int PUMP_COUNT_LIMIT = 100;  // messages are pumped after every 101st statement

extern InterpState* g_state;
extern const char* const g_default_program;

// Runs the system on the program named by command_line ("" for the default
// program). Returns the exit code: -1 when the kit cannot start, else 0.
int32_t host_main(const char* command_line);

// Puts the seven commands into the state's command table.
void install_commands(InterpState* state);

// The run state back to its start: the commands' (reset_commands) and the
// engine's per-program data (engine_reset). Start-up calls it before anything
// else; tests and fuzzers call it between runs.
void reset_run_state();

// How the statement loop ended.
enum class RunEnd { Stopped, WindowClosed };
// The main loop: runs statements while the text lasts, the error flag is
// clear and the last statement did not ask to stop, pumping window messages
// after every 101st statement. It runs the program loaded since the last
// reset_run_state, through the engine, or through step_statements in a
// build with QORVEL_REFERENCE_STEP.
RunEnd run_statements(InterpState* state);
// The same loop with every statement run by `step` alone: the reference that
// the engine's runs must equal, message for message and state for state.
RunEnd step_statements(InterpState* state);
