// Text drawing, in place: each line goes to the kit as a pointer into the
// caller's text and a byte count, so nothing is copied or allocated.
#include "commands/text_draw.h"

#include "commands/command_state.h"
#include "core/arith.h"
#include "core/assets.h"
#include "core/state.h"
#include "platform/platform.h"

int32_t draw_text_lines(int32_t x, int32_t y, const char* text) {
  if (text == nullptr) return y;
  int32_t scale = g_commands.scale;
  int32_t screen_x = wrap_mul(x, scale);
  int32_t screen_y = wrap_mul(y, scale);
  int32_t line_step = wrap_mul(18, scale);
  if (text[0] == 0) return screen_y;
  const char* line = text;
  for (;;) {
    int32_t count = 0;
    bool at_break = false;
    for (;;) {
      if (line[count] == '\\' && line[count + 1] == 'n') {
        at_break = true;
        break;
      }
      // A lead byte just before the terminator is passed as a byte of its own,
      // so the walk never steps over the terminator.
      int32_t width = char_width(static_cast<uint8_t>(line[count]));
      if (width == 2 && line[count + 1] == 0) width = 1;
      count += width;
      if (line[count] == 0) break;
    }
    kit_draw_text(screen_x, screen_y, line, count, kit_color(255, 255, 255), g_font, 0, 0);
    if (!at_break) return screen_y;
    screen_y = wrap_add(screen_y, line_step);
    line += count + 2;
    if (line[0] == 0) return screen_y;
  }
}
