// Reading the program file into the state and cleaning it in place: line
// breaks, tabs and '//' comments become blanks (pass 1), then the blanks and
// the ';' in their runs disappear outside command statements (pass 2). The
// cleaned text, in which every error position is counted, is written beside
// the program file as "tmp_<name>.txt".
#pragma once

#include <cstdint>

#include "core/state.h"

// 0 when the program is ready and the cleaned file written, -1 on any failure.
int32_t load_program(InterpState* state, const char* path);
void blank_comments(InterpState* state);
void remove_blanks(InterpState* state);

constexpr int NAME_ROOM = 256;     // the file name part of a path
constexpr int PATH_ROOM = 4096;    // a whole path
