// The string buffer of the T command: a growable Shift-JIS byte string that
// holds no zero byte, kept zero-ended for drawing. Its '$' placeholders are
// the 0x24 bytes that stand at a character boundary, walking by char_width
// from its first byte. Growth is checked: when memory runs out the buffer
// keeps its content and the caller is told.
#pragma once

#include <cstdint>

struct StringBuffer {
  char* bytes;       // the text and a zero byte; nullptr while nothing was ever stored
  int32_t length;    // bytes of text, without the zero byte
  int32_t capacity;  // room in `bytes`, the zero byte included

  // The text, "" while empty.
  const char* text() const { return bytes != nullptr ? bytes : ""; }
};

constexpr int32_t STRING_BUFFER_NO_MEMORY = -1;

// The one buffer of a run is the commands' `string_buffer` (command_state.h).
// Replaces the whole content with t; false (content kept) when memory ran out.
bool assign_string_buffer(const char* t);
// Replaces the first placeholder with t: the length of t, 0 when there is no
// placeholder (buffer unchanged), STRING_BUFFER_NO_MEMORY when the buffer
// could not grow (buffer unchanged).
int32_t replace_first_dollar(const char* t);
// Releases the storage and leaves the buffer empty; part of reset_commands.
void clear_string_buffer();
