// The graphics command G and its globals: the screen size, the size that the
// screen fill covers, the frame wait before each flip, and the text buffer of
// the text form. Every value lives for the whole run; only G's forms change
// them, and the drawing scale is g_scale of the text drawing unit.
#pragma once

#include <cstdint>

#include "core/state.h"

extern int32_t g_screen_width;   // pixels; 640 until a screen-size change is accepted
extern int32_t g_screen_height;  // pixels; 480 likewise
extern int32_t g_draw_width;     // the width that GC fills; starts as a copy of g_screen_width
extern int32_t g_draw_height;    // the height that GC fills; starts as a copy of g_screen_height
extern int32_t g_frame_wait;     // milliseconds slept before each flip; 0 or below: none

// The text of the latest GT: at most 1,024 bytes and a zero byte.
extern char g_gt_text[ARG_TEXT_ROOM];

constexpr int LEFT_SHIFT_SCAN_CODE = 0x2A;  // held down, it skips the frame wait
