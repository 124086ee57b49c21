// Command letter K: reads one key, mouse button or mouse coordinate and gives
// it as the command's value. Only the first two bytes of the argument text
// name what is read (case-sensitive); anything else gives 0. K keeps no state,
// never reports and never touches the interpreter state.
#include "commands/commands.h"
#include "core/command_table.h"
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

// What the first two bytes of the argument text name.
enum Input : int32_t {
  INPUT_NONE,  // any other text: 0
  INPUT_UP, INPUT_DOWN, INPUT_LEFT, INPUT_RIGHT, INPUT_SPACE, INPUT_SHIFT, INPUT_RETURN,
  INPUT_ESCAPE, INPUT_TAB, INPUT_CONTROL,
  INPUT_MOUSE_LEFT, INPUT_MOUSE_RIGHT, INPUT_MOUSE_X, INPUT_MOUSE_Y,
};

// Byte 1 is read only after a known first letter, so a one-byte text
// compares its terminator there and never reads past it.
Input input_named(const char* args) {
  switch (args[0]) {
    case 'M':
      switch (args[1]) {
        case 'L': return INPUT_MOUSE_LEFT;
        case 'R': return INPUT_MOUSE_RIGHT;
        case 'X': return INPUT_MOUSE_X;
        case 'Y': return INPUT_MOUSE_Y;
        default: return INPUT_NONE;
      }
    case 'U': return args[1] == 'P' ? INPUT_UP : INPUT_NONE;
    case 'D': return args[1] == 'W' ? INPUT_DOWN : INPUT_NONE;
    case 'L': return args[1] == 'F' ? INPUT_LEFT : INPUT_NONE;
    case 'R': return args[1] == 'T' ? INPUT_RIGHT : INPUT_NONE;
    case 'T': return args[1] == 'a' ? INPUT_TAB : INPUT_NONE;
    case 'C': return args[1] == 't' ? INPUT_CONTROL : INPUT_NONE;
    case 'S':
      if (args[1] == 'p') return INPUT_SPACE;
      return args[1] == 'h' ? INPUT_SHIFT : INPUT_NONE;
    case 'E':
      if (args[1] == 'n') return INPUT_RETURN;
      return args[1] == 's' ? INPUT_ESCAPE : INPUT_NONE;
    default: return INPUT_NONE;
  }
}

int32_t mouse_coordinate(bool is_x) {
  int x = 0, y = 0;
  kit_mouse_position(&x, &y);  // client-area pixels, not divided by the drawing scale
  return is_x ? x : y;
}

int32_t read_input(Input input) {
  switch (input) {
    case INPUT_UP: return key_held(KEY_UP);
    case INPUT_DOWN: return key_held(KEY_DOWN);
    case INPUT_LEFT: return key_held(KEY_LEFT);
    case INPUT_RIGHT: return key_held(KEY_RIGHT);
    case INPUT_SPACE: return key_held(KEY_SPACE);
    case INPUT_SHIFT: return either_held(KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT);
    case INPUT_RETURN: return key_held(KEY_RETURN);
    case INPUT_ESCAPE: return key_held(KEY_ESCAPE);
    case INPUT_TAB: return key_held(KEY_TAB);
    case INPUT_CONTROL: return either_held(KEY_LEFT_CONTROL, KEY_RIGHT_CONTROL);
    case INPUT_MOUSE_LEFT: return (kit_mouse_buttons() & MOUSE_LEFT_BIT) != 0 ? 1 : 0;
    case INPUT_MOUSE_RIGHT: return (kit_mouse_buttons() & MOUSE_RIGHT_BIT) != 0 ? 1 : 0;
    case INPUT_MOUSE_X: return mouse_coordinate(true);
    case INPUT_MOUSE_Y: return mouse_coordinate(false);
    default: return 0;
  }
}

// The prepared form: the name looked up once.
bool run_key(InterpState*, const PreparedCommand* prepared, int32_t* value) {
  *value = read_input(static_cast<Input>(prepared->number));
  return true;
}

}  // namespace

int32_t cmd_key(InterpState* /*state*/, const char* args) { return read_input(input_named(args)); }

bool prepare_key(const char* args, const CommandTarget*, PreparedCommand* out) {
  out->number = input_named(args);
  out->run = run_key;
  return true;
}
