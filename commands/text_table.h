// The loaded text table: the lines of "<module dir>dt/t<n>.dat", numbered from
// 0 in file order. The file's bytes are kept whole in one block with a zero
// byte written in place at each line's end, so every line is a zero-ended
// string inside `bytes` and holds no zero byte itself.
#pragma once

#include <cstdint>

struct TextTable {
  char* bytes;      // the file's bytes and two zero bytes; nullptr before the first load
  int32_t* starts;  // offset in `bytes` of each line's first byte, `count` entries
  int32_t count;    // number of lines
};

constexpr int32_t TEXT_TABLE_NO_FILE = -1;    // the file cannot be opened; the table is unchanged
constexpr int32_t TEXT_TABLE_NO_MEMORY = -2;  // too large to hold; the table is unchanged

// The one table of a run is the commands' `text_table` (command_state.h).
// Loads table n into it: 0 when the file opened (the table holds its
// lines, possibly none), else one of the results above. Shows no message.
int32_t load_text_table(int32_t n);
// Line n, or " " when n is outside 0..count-1; valid until the next load.
const char* text_table_line(int32_t n);
// Releases every line and leaves the table empty; part of reset_commands.
void clear_text_table();
