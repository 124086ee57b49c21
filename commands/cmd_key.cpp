// Command letter K: reads one key, mouse button or mouse coordinate and gives
// it as the command's value. Only the first two bytes of the argument text
// name what is read (case-sensitive); anything else gives 0. K keeps no state,
// never reports and never touches the interpreter state.
#include "commands/commands.h"
#include "platform/platform.h"

namespace {

// DirectInput scan codes, the numbering kit_key_down takes.
constexpr int KEY_ESCAPE = 0x01;
constexpr int KEY_TAB = 0x0F;
constexpr int KEY_RETURN = 0x1C;
constexpr int KEY_LEFT_CONTROL = 0x1D;
constexpr int KEY_LEFT_SHIFT = 0x2A;
constexpr int KEY_RIGHT_SHIFT = 0x36;
constexpr int KEY_SPACE = 0x39;
constexpr int KEY_RIGHT_CONTROL = 0x9D;
constexpr int KEY_UP = 0xC8;
constexpr int KEY_LEFT = 0xCB;
constexpr int KEY_RIGHT = 0xCD;
constexpr int KEY_DOWN = 0xD0;

constexpr int MOUSE_LEFT_BIT = 0x01;
constexpr int MOUSE_RIGHT_BIT = 0x02;

int32_t key_held(int scan_code) { return kit_key_down(scan_code) != 0 ? 1 : 0; }

// The right key is asked only while the left one is up.
int32_t either_held(int left, int right) { return key_held(left) != 0 ? 1 : key_held(right); }

int32_t read_mouse(char which) {
  switch (which) {
    case 'L': return (kit_mouse_buttons() & MOUSE_LEFT_BIT) != 0 ? 1 : 0;
    case 'R': return (kit_mouse_buttons() & MOUSE_RIGHT_BIT) != 0 ? 1 : 0;
    case 'X':
    case 'Y': {
      int x = 0, y = 0;
      kit_mouse_position(&x, &y);  // client-area pixels, not divided by the drawing scale
      return which == 'X' ? x : y;
    }
    default: return 0;
  }
}

}  // namespace

int32_t cmd_key(InterpState* /*state*/, const char* args) {
  // Byte 1 is read only after a known first letter, so a one-byte text
  // compares its terminator there and never reads past it.
  const char first = args[0];
  switch (first) {
    case 'M': return read_mouse(args[1]);
    case 'U': return args[1] == 'P' ? key_held(KEY_UP) : 0;
    case 'D': return args[1] == 'W' ? key_held(KEY_DOWN) : 0;
    case 'L': return args[1] == 'F' ? key_held(KEY_LEFT) : 0;
    case 'R': return args[1] == 'T' ? key_held(KEY_RIGHT) : 0;
    case 'T': return args[1] == 'a' ? key_held(KEY_TAB) : 0;
    case 'C': return args[1] == 't' ? either_held(KEY_LEFT_CONTROL, KEY_RIGHT_CONTROL) : 0;
    case 'S':
      if (args[1] == 'p') return key_held(KEY_SPACE);
      if (args[1] == 'h') return either_held(KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT);
      return 0;
    case 'E':
      if (args[1] == 'n') return key_held(KEY_RETURN);
      if (args[1] == 's') return key_held(KEY_ESCAPE);
      return 0;
    default: return 0;
  }
}
