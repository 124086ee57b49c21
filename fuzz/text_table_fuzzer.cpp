// Fuzz target: arbitrary bytes as a text table file. Each input is written
// as dt/t5.dat and loaded; every line is then read to its end, and the lines
// are compared with a plain walk of the same bytes, so that a fault shows
// both as a read outside the table's block and as a wrong line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/text_table.h"
#include "core/state.h"
#include "fuzz/fuzz_support.h"

namespace {

// The table's lines by the rule, on a copy of the bytes with two zero bytes
// behind them: a line ends at an LF or a zero byte at a character boundary;
// a CR right before its end is dropped; a line that begins with LF or zero
// ends the table; a zero inside a line (as a second byte) cuts its text.
std::vector<std::string> expected_lines(const uint8_t* data, size_t size) {
  std::vector<uint8_t> b(data, data + size);
  b.push_back(0);
  b.push_back(0);
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < size + 1 && b[i] != 0) {
    size_t k = 0;
    while (b[i + k] != '\n') {
      k += static_cast<size_t>(char_width(b[i + k]));
      if (b[i + k] == 0) break;
    }
    if (k == 0) break;
    size_t end = i + k;
    if (b[end - 1] == '\r') end--;
    size_t n = 0;
    while (i + n < end && b[i + n] != 0) n++;
    lines.emplace_back(reinterpret_cast<const char*>(&b[i]), n);
    i += k + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_setup_folder();
  fuzz_reset_globals();
  fuzz_write_file("dt/t5.dat", data, size);
  if (load_text_table(5) != 0) std::abort();

  std::vector<std::string> lines = expected_lines(data, size);
  if (g_text_table.count != static_cast<int32_t>(lines.size())) std::abort();
  for (int32_t n = 0; n < g_text_table.count; n++) {
    if (lines[static_cast<size_t>(n)] != text_table_line(n)) std::abort();
  }
  if (std::strcmp(text_table_line(-1), " ") != 0) std::abort();
  if (std::strcmp(text_table_line(g_text_table.count), " ") != 0) std::abort();
  return 0;
}
