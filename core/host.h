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
// The main loop: steps while the text lasts, the error flag is clear and the
// step asks to go on, pumping window messages after every 101st statement.
// It runs the program loaded since the last reset_run_state.
RunEnd run_statements(InterpState* state);
