// The calculator command's direction rule, visible to tests.
#pragma once

#include <cstdint>

// The direction from (ax, ay) to (bx, by) on the screen (y downward) as a code
// 0..7: 0 up, then clockwise to 7 up-left. An offset on an axis or a diagonal
// gets the code of that compass point; no offset counts as down (4).
int32_t direction_code(int32_t ax, int32_t ay, int32_t bx, int32_t by);
