// The one interpreter state and the Shift-JIS byte rule by which every
// delimiter search walks text. The state holds only fixed arrays: nothing in it
// grows and nothing is allocated for it while a program runs. Outside a
// command's sub-parse, `text` points at `program`, and every current text has
// a zero byte behind its `length` bytes.
#pragma once

#include <cstdint>

constexpr int32_t MAX_PROGRAM_SIZE = 1048576;          // bytes of program text
constexpr int32_t PROGRAM_ROOM = MAX_PROGRAM_SIZE + 16;  // text, its zero byte, spare room
constexpr int32_t MEM_CELLS = 26000;
constexpr int32_t CELLS_PER_VARIABLE = 1000;
constexpr int32_t STACK_SIZE = 262144;
constexpr int32_t LABEL_COUNT = 1000;
constexpr int32_t COMMAND_COUNT = 26;                  // one entry per letter 'A'..'Z'
constexpr int32_t MAX_ARG_LENGTH = 1023;               // bytes that copy_args takes
constexpr int32_t ARG_TEXT_ROOM = 1040;

struct InterpState;
using CommandHandler = int32_t (*)(InterpState* state, const char* args);

struct InterpState {
  int32_t pos;       // offset of the next byte to read in `text`
  int32_t mem_ptr;   // the cell that '@' names; 0..25999 while anything uses it
  int32_t length;    // bytes in `text`, a zero byte behind them
  int32_t depth;     // entries on `stack`, 0..STACK_SIZE
  uint8_t error;     // 0 or 1; 1 stops the run before the next statement
  const char* text;  // the current text: `program`, or an argument string during a sub-parse
  char program[PROGRAM_ROOM];            // the cleaned program text and its zero byte
  int32_t mem[MEM_CELLS];                // all 26 variables of 1000 cells
  int32_t stack[STACK_SIZE];             // return positions, block starts and scan entries
  int32_t labels[LABEL_COUNT];           // first byte of each subroutine body; 0 = none
  CommandHandler handlers[COMMAND_COUNT];  // index = letter - 'A'

  // pos just past an opening quote: true with pos past the closing quote.
  bool skip_string();
  // true with pos just past the next ch outside double-quoted strings.
  bool skip_past(char ch);
  // pos inside a block after its '[': true with pos past the closing ']'.
  bool skip_block();
  void reset_state();
};

// The argument text of the command being executed: at most 1,024 bytes and a zero byte.
extern char g_arg_text[ARG_TEXT_ROOM];

// The byte classes of the grammar. Operands, statements and the removal of
// blanks look at single bytes; these say which.
inline bool is_digit(uint8_t byte) { return static_cast<unsigned>(byte - '0') <= 9; }
inline bool is_lower(uint8_t byte) { return static_cast<unsigned>(byte - 'a') < 26; }
inline bool is_upper(uint8_t byte) { return static_cast<unsigned>(byte - 'A') < 26; }

// 1 or 2: the bytes 0x09, 0x0A, 0x0D, 0x20..0x7E and 0xA1..0xDF are characters
// of their own; every other byte begins a two-byte character.
inline int char_width(uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x7E) return 1;
  if (byte >= 0xA1 && byte <= 0xDF) return 1;
  if (byte == 0x09 || byte == 0x0A || byte == 0x0D) return 1;
  return 2;
}

// Copies the argument text of a command from source into destination, up to
// end outside double quotes, the source's zero byte, or MAX_ARG_LENGTH bytes
// (1,024 when a two-byte character begins at byte 1,022). Returns the source
// bytes consumed: the copied ones, and the end character when one stopped it.
int32_t copy_args(char* destination, const char* source, char end);

// Length of the folder part of path, up to and including its last '\' or '/'
// byte; 0 when there is none. The path is a file system name, not Shift-JIS.
int32_t split_folder_and_name(const char* path);

// Allocates a zeroed state with `text` at `program` and every handler set to
// cmd_unknown; nullptr when memory is short. Freed with free_state.
InterpState* new_state();
void free_state(InterpState* state);
