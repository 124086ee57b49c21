// The handlers of the seven command letters. Each takes the state and the
// argument text of one command (the bytes after the letter up to its ';') and
// returns the command's value, which counts where the command stands after an
// operator.
#pragma once

#include <cstdint>

#include "core/command_table.h"
#include "core/state.h"

int32_t cmd_calc(InterpState* state, const char* args);      // C
int32_t cmd_display(InterpState* state, const char* args);   // D
int32_t cmd_file(InterpState* state, const char* args);      // F
int32_t cmd_graphics(InterpState* state, const char* args);  // G
int32_t cmd_key(InterpState* state, const char* args);       // K
int32_t cmd_sound(InterpState* state, const char* args);     // S
int32_t cmd_text(InterpState* state, const char* args);      // T

// The prepared forms that C, G, K and T offer through the command table
// (core/command_table.h): CC, CH, CL and CR; every G form but a text the
// handler always rejects; K; TG, TB, TBG, TBI and TBS.
bool prepare_calc(const char* args, const CommandTarget* target, PreparedCommand* out);
bool prepare_graphics(const char* args, const CommandTarget* target, PreparedCommand* out);
bool prepare_key(const char* args, const CommandTarget* target, PreparedCommand* out);
bool prepare_text(const char* args, const CommandTarget* target, PreparedCommand* out);
