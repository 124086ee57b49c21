// Fuzz target: the SDL backend's Shift-JIS to UTF-8 conversion, through which
// every drawn text, caption and message box passes, fed arbitrary bytes and
// a room taken from the first byte (so that cut conversions are met too).
// The result must stay inside the room, end with a zero byte, and be valid
// UTF-8 whatever the input was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sdl/sdl_internal.h"

namespace {

// Length of the valid UTF-8 sequence at s (n bytes left), 0 when invalid.
size_t utf8_sequence(const unsigned char* s, size_t n) {
  size_t length = s[0] < 0x80 ? 1 : (s[0] >> 5) == 0x6 ? 2 : (s[0] >> 4) == 0xE ? 3
                : (s[0] >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || length > n) return 0;
  for (size_t i = 1; i < length; i++)
    if ((s[i] & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int room = data[0] < 0x80 ? data[0] % 16 : static_cast<int>(size) * 3 + 1;
  std::vector<char> text(data + 1, data + size);
  // A room of its own, so that the sanitizer sees any write past it.
  std::vector<char> out(static_cast<size_t>(room > 0 ? room : 1), '\x7f');
  int written = sdl_sjis_to_utf8(text.data(), static_cast<int>(text.size()), out.data(), room);
  if (room <= 0) {
    if (written != 0) std::abort();
    return 0;
  }
  if (written < 0 || written >= room || out[static_cast<size_t>(written)] != 0) std::abort();
  const unsigned char* u = reinterpret_cast<const unsigned char*>(out.data());
  for (size_t i = 0; i < static_cast<size_t>(written);) {
    size_t step = utf8_sequence(u + i, static_cast<size_t>(written) - i);
    if (step == 0) std::abort();
    i += step;
  }
  return 0;
}
