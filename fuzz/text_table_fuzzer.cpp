// Fuzz target: arbitrary bytes as a text table file. Each input is written
// as dt/t5.dat and loaded; every line is then read to its end (a read outside
// the table's block shows to the sanitizer) and compared with the lines that
// the file format's rules give for the same bytes. A failed load of a missing
// table must then leave every line as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/command_state.h"
#include "commands/text_table.h"
#include "core/state.h"
#include "fuzz/fuzz_support.h"

namespace {

// The lines by the file format's rules, stated apart from any loader:
// - Read from its first byte, the data is a row of characters of
//   char_width bytes, a lead byte taking the byte after it whatever that is,
//   except that an LF or a zero byte standing at a character boundary is a
//   line end of one byte. The end of the data reads as zero bytes.
// - The characters between two line ends make a line. The table is the
//   lines in order up to the first empty one, which is not part of it: an
//   empty line is one that begins with LF or zero. (A line that begins with
//   CR is no empty line.)
// - A line's text leaves out a CR that stands right before its end, and
//   stops at its first zero byte, which only a second byte can be.
std::vector<std::string> lines_by_rule(const uint8_t* data, size_t size) {
  auto at = [&](size_t i) -> uint8_t { return i < size ? data[i] : 0; };
  std::vector<std::pair<size_t, size_t>> spans;  // each line: first byte, its end
  size_t line_start = 0;
  for (size_t i = 0;;) {
    uint8_t c = at(i);
    if (c != '\n' && c != 0) {
      i += static_cast<size_t>(char_width(c));
      continue;
    }
    if (i == line_start) break;
    spans.emplace_back(line_start, i);
    line_start = i = i + 1;
  }
  std::vector<std::string> lines;
  for (const auto& span : spans) {
    size_t end = span.second;
    if (at(end - 1) == '\r') end--;
    std::string text;
    for (size_t i = span.first; i < end && at(i) != 0; i++) text += static_cast<char>(at(i));
    lines.push_back(text);
  }
  return lines;
}

// The rules' examples: if the rules above were misread, the fuzzer stops at
// once instead of judging every input by them.
struct Example {
  const char* bytes;
  size_t size;
  std::vector<std::string> lines;
};

void check_rules_on_examples() {
  const Example examples[] = {
      {"", 0, {}},
      {"a\nb", 3, {"a", "b"}},
      {"a\r\nb\r\n", 6, {"a", "b"}},
      {"a\n\nb\n", 5, {"a"}},
      {"a\r\n\r\nb\r\n", 8, {"a", "", "b"}},
      {"\nab", 3, {}},
      {"\0ab", 3, {}},
      {"a\r\r\n", 4, {"a\r"}},
      {"a\rb\n", 4, {"a\rb"}},
      {"ab\r", 3, {"ab"}},
      {"ab\0cd\n", 6, {"ab", "cd"}},
      {"ab\n\0cd", 6, {"ab"}},
      {"a\x81\0c\nd\n", 7, {"a\x81", "d"}},
      {"\x1b\nb\n", 4, {"\x1b\nb"}},
      {"ab\x81", 3, {"ab\x81"}},
  };
  for (const Example& e : examples) {
    if (lines_by_rule(reinterpret_cast<const uint8_t*>(e.bytes), e.size) != e.lines) {
      std::fprintf(stderr, "text_table_fuzzer: the rules disagree with an example\n");
      std::abort();
    }
  }
}

bool table_is(const std::vector<std::string>& lines) {
  if (g_commands.text_table.count != static_cast<int32_t>(lines.size())) return false;
  for (int32_t n = 0; n < g_commands.text_table.count; n++)
    if (lines[static_cast<size_t>(n)] != text_table_line(n)) return false;
  return std::strcmp(text_table_line(-1), " ") == 0 &&
         std::strcmp(text_table_line(g_commands.text_table.count), " ") == 0 &&
         std::strcmp(text_table_line(INT32_MIN), " ") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  check_rules_on_examples();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_setup_folder();
  fuzz_reset_globals();
  fuzz_write_file("dt/t5.dat", data, size);
  if (load_text_table(5) != 0) std::abort();
  std::vector<std::string> lines = lines_by_rule(data, size);
  if (!table_is(lines)) std::abort();
  // Table 7 does not exist: the loaded lines stay.
  if (load_text_table(7) != TEXT_TABLE_NO_FILE || !table_is(lines)) std::abort();
  return 0;
}
