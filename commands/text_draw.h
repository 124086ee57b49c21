// The one text output to the screen: a Shift-JIS text of one or more lines,
// drawn in white with the text font at a position in script units times the
// drawing scale (the commands' `scale`). A backslash followed by 'n' at a character boundary breaks
// the line; lines run 18 units apart.
#pragma once

#include <cstdint>

// Returns the screen y of the text's last line (scaled); y unchanged when
// text is nullptr.
int32_t draw_text_lines(int32_t x, int32_t y, const char* text);
