// Scanning of the current text by the Shift-JIS byte rule, the argument copy,
// the path split and the state's reset.
#include "core/state.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/messages.h"

char g_arg_text[ARG_TEXT_ROOM];

static inline uint8_t byte_at(const InterpState* s, int32_t i) {
  return static_cast<uint8_t>(s->text[i]);
}

bool InterpState::skip_string() {
  if (pos >= length) return false;
  while (pos < length) {
    uint8_t c = byte_at(this, pos);
    if (c == '"') {
      pos++;
      return true;
    }
    pos += char_width(c);
  }
  return false;
}

bool InterpState::skip_past(char ch) {
  if (pos >= length) return false;
  while (pos < length) {
    if (text[pos] == '"') {
      pos++;
      if (!skip_string() || pos == length) return false;
    }
    // After a skipped string the byte behind its closing quote is examined as
    // an ordinary byte, even when it is itself a quote.
    uint8_t c = byte_at(this, pos);
    if (char_width(c) == 1) {
      pos++;
      if (c == static_cast<uint8_t>(ch)) return true;
    } else {
      pos += 2;
    }
  }
  return false;
}

bool InterpState::skip_block() {
  int32_t nested = 0;
  while (pos < length) {
    if (text[pos] == '"') {
      pos++;
      if (!skip_string() || pos == length) return false;
    }
    uint8_t c = byte_at(this, pos);
    pos += char_width(c);
    if (c == ']') {
      if (nested == 0) return true;
      nested--;
    } else if (c == '[') {
      nested++;
    }
  }
  return false;
}

void InterpState::reset_state() {
  pos = 0;
  mem_ptr = 0;
  length = 0;
  depth = 0;
  error = 0;
  // Outside a sub-parse the current text is the program buffer.
  std::memset(program, 0, 4);
  std::memset(mem, 0, sizeof mem);
  std::memset(stack, 0, sizeof stack);
  std::memset(labels, 0, sizeof labels);
}

int32_t copy_args(char* destination, const char* source, char end) {
  const uint8_t* src = reinterpret_cast<const uint8_t*>(source);
  if (src[0] == 0) {
    destination[0] = 0;
    return 0;
  }
  bool in_quotes = false;
  int32_t i = 0;
  while (i < MAX_ARG_LENGTH) {
    uint8_t c = src[i];
    if (char_width(c) == 2) {
      destination[i] = static_cast<char>(c);
      if (src[i + 1] == 0) {
        i += 1;
      } else {
        destination[i + 1] = static_cast<char>(src[i + 1]);
        i += 2;
      }
    } else if (c == '"') {
      destination[i] = '"';
      in_quotes = !in_quotes;
      i += 1;
    } else if (c == static_cast<uint8_t>(end) && !in_quotes) {
      destination[i] = 0;
      return i + 1;
    } else {
      destination[i] = static_cast<char>(c);
      i += 1;
    }
    if (src[i] == 0) break;
  }
  destination[i] = 0;
  return i;
}

// Paths come from the file system (the command line, the executable's own
// path), whose names are UTF-8 or a single-byte encoding on this system, not
// Shift-JIS: in those no byte of a character is ever '/' or '\', so every
// such byte separates. A Shift-JIS lead-byte walk would pair a UTF-8 byte in
// 0x81..0x9F or 0xE0..0xFC with the byte after it, a separator included.
int32_t split_folder_and_name(const char* path) {
  int32_t folder = 0;
  for (int32_t i = 0; path[i] != 0; i++) {
    if (path[i] == '\\' || path[i] == '/') folder = i + 1;
  }
  return folder;
}

InterpState* new_state() {
  void* room = std::calloc(1, sizeof(InterpState));
  if (room == nullptr) return nullptr;
  InterpState* state = static_cast<InterpState*>(room);
  state->text = state->program;
  for (CommandHandler& h : state->handlers) h = cmd_unknown;
  return state;
}

void free_state(InterpState* state) { std::free(state); }
