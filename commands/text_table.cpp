// Text table loading. A line ends at an LF or a zero byte that stands at a
// character boundary (stepping by char_width), or at the end of the data; a
// CR right before that end is dropped. A line that begins with an LF or a
// zero byte ends the table, so a lone-LF empty line ends it while an empty
// CR LF line is an empty entry.
#include "commands/text_table.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/command_state.h"
#include "core/assets.h"
#include "core/state.h"

constexpr int TABLE_PATH_ROOM = MODULE_DIR_ROOM + 32;
// The file's size and its two zero bytes must fit a signed 32-bit offset.
constexpr long MAX_TABLE_BYTES = INT32_MAX - 2;

void clear_text_table() {
  std::free(g_commands.text_table.bytes);
  std::free(g_commands.text_table.starts);
  g_commands.text_table = {nullptr, nullptr, 0};
}

// Splits the data in bytes (size data bytes, then two zero bytes). With starts
// nullptr it only counts the lines; otherwise it also ends each line with a
// zero byte in place and records its start. The walk stops at a zero byte at
// a character boundary, and a lead byte reaches at most the second zero
// byte, so nothing outside the block is read or written.
static int32_t split_lines(char* bytes, int32_t size, int32_t* starts) {
  int32_t count = 0;
  int32_t i = 0;
  while (i < size + 1) {
    if (bytes[i] == 0) break;
    int32_t k = 0;
    while (bytes[i + k] != '\n') {
      k += char_width(static_cast<uint8_t>(bytes[i + k]));
      if (bytes[i + k] == 0) break;
    }
    if (k == 0) break;
    if (starts != nullptr) {
      bytes[i + k] = 0;
      if (bytes[i + k - 1] == '\r') bytes[i + k - 1] = 0;
      starts[count] = i;
    }
    count++;
    i += k + 1;
  }
  return count;
}

// The file's size in bytes; 0 when it cannot be told (read then as empty),
// -1 when it is too large to hold.
static long file_size(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return 0;
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  if (size < 0) return 0;
  return size > MAX_TABLE_BYTES ? -1 : size;
}

int32_t load_text_table(int32_t n) {
  char path[TABLE_PATH_ROOM];
  int written = std::snprintf(path, sizeof path, "%sdt/t%d.dat", g_module_dir, n);
  if (written <= 0 || written >= static_cast<int>(sizeof path)) return TEXT_TABLE_NO_FILE;
  // Only a regular file is looked at: a folder of that name opens on this
  // system but is no table, and opening a named pipe would wait for a writer
  // that never comes.
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return TEXT_TABLE_NO_FILE;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return TEXT_TABLE_NO_FILE;

  long size = file_size(file);
  char* bytes = size < 0 ? nullptr : static_cast<char*>(std::calloc(static_cast<size_t>(size) + 2, 1));
  if (bytes == nullptr) {
    std::fclose(file);
    return TEXT_TABLE_NO_MEMORY;
  }
  // Only the size told is read, so the two zero bytes behind the data stay
  // even when the file has grown meanwhile; a short read leaves zero bytes.
  std::fread(bytes, 1, static_cast<size_t>(size), file);
  std::fclose(file);

  int32_t data_size = static_cast<int32_t>(size);
  int32_t count = split_lines(bytes, data_size, nullptr);
  int32_t* starts = nullptr;
  if (count > 0) {
    starts = static_cast<int32_t*>(std::malloc(static_cast<size_t>(count) * sizeof(int32_t)));
    if (starts == nullptr) {
      std::free(bytes);
      return TEXT_TABLE_NO_MEMORY;
    }
    split_lines(bytes, data_size, starts);
  }
  clear_text_table();
  g_commands.text_table = {bytes, starts, count};
  return 0;
}

const char* text_table_line(int32_t n) {
  if (static_cast<uint32_t>(n) >= static_cast<uint32_t>(g_commands.text_table.count)) return " ";
  return g_commands.text_table.bytes + g_commands.text_table.starts[n];
}
