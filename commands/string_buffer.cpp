// The string buffer's storage: one malloc'd block that grows by doubling,
// every growth checked, so a failed growth leaves the content as it was.
#include "commands/string_buffer.h"

#include <cstdlib>
#include <cstring>

#include "commands/command_state.h"
#include "core/state.h"

// Text and its zero byte must fit the signed 32-bit length and room.
constexpr size_t MAX_BUFFER_ROOM = INT32_MAX;

// The run's one buffer.
static StringBuffer& buffer() { return g_commands.string_buffer; }

void clear_string_buffer() {
  std::free(buffer().bytes);
  buffer() = {nullptr, 0, 0};
}

// Makes room for room bytes (the zero byte included); false when the room is
// beyond the limit or memory ran out, the content being kept either way.
static bool reserve(size_t room) {
  StringBuffer& b = buffer();
  if (room <= static_cast<size_t>(b.capacity)) return true;
  if (room > MAX_BUFFER_ROOM) return false;
  size_t grown = b.capacity < 64 ? 64 : static_cast<size_t>(b.capacity) * 2;
  if (grown < room) grown = room;
  if (grown > MAX_BUFFER_ROOM) grown = MAX_BUFFER_ROOM;
  char* bytes = static_cast<char*>(std::realloc(b.bytes, grown));
  if (bytes == nullptr) return false;
  b.bytes = bytes;
  b.capacity = static_cast<int32_t>(grown);
  return true;
}

bool assign_string_buffer(const char* t) {
  size_t length = std::strlen(t);
  if (!reserve(length + 1)) return false;
  std::memcpy(buffer().bytes, t, length + 1);
  buffer().length = static_cast<int32_t>(length);
  return true;
}

// Offset of the first '$' at a character boundary, or -1. A lead byte as the
// last byte ends the walk without a look past the text.
static int32_t find_placeholder() {
  const StringBuffer& b = buffer();
  const char* bytes = b.text();
  for (int32_t i = 0; i < b.length;) {
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (c == '$') return i;
    i += char_width(c);
  }
  return -1;
}

int32_t replace_first_dollar(const char* t) {
  int32_t at = find_placeholder();
  if (at < 0) return 0;
  size_t inserted = std::strlen(t);
  size_t old_length = static_cast<size_t>(buffer().length);
  if (!reserve(old_length + inserted)) return STRING_BUFFER_NO_MEMORY;  // one '$' gives way
  char* bytes = buffer().bytes;
  // The tail behind the '$', its zero byte included, moves to stand behind t.
  std::memmove(bytes + at + inserted, bytes + at + 1, old_length - static_cast<size_t>(at));
  std::memcpy(bytes + at, t, inserted);
  buffer().length = static_cast<int32_t>(old_length + inserted - 1);
  return static_cast<int32_t>(inserted);
}
