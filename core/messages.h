// Every message of the system to its user is a modal box with the caption
// "Qorvel Language". Reporting stops nothing by itself: the reporter sets the
// state's error flag and the main loop stops before the next statement.
#pragma once

#include <cstdint>

#include "core/state.h"

constexpr int MESSAGE_ROOM = 1028;  // 1,027 characters and a zero byte
constexpr int EXCERPT_LENGTH = 16;

extern const char* const g_caption;

// Formats like printf and shows the text in a modal OK box owned by the kit's
// main window. A text longer than 1,027 characters is cut there. A text that
// comes from the program or a file is passed as the value of "%s", never as
// the format.
void show_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Error(pos=%d): %s" with position (0 when negative) and up to 16 bytes of
// the current text from there; sets the error flag.
void report_syntax_error(InterpState* state, int32_t position);

// The handler of every letter without a command: "Non code (pos=%d): %s" three
// bytes before `pos`, sets the error flag, gives 0.
int32_t cmd_unknown(InterpState* state, const char* args);

// Copies at most 16 bytes of the state's current text from position (clamped
// at 0) into excerpt (17 bytes of room); returns the clamped position.
int32_t take_excerpt(const InterpState* state, int32_t position, char* excerpt);
