// The calculator command's state and its direction rule, visible to tests.
// The generator is seeded once, at the first CR of the run, and never again.
#pragma once

#include <cstdint>

extern uint8_t g_rand_seeded;   // 0 until the first CR seeds the generator
extern uint32_t g_rand_state;   // the generator's state, meaningful from the first CR on

// The direction from (ax, ay) to (bx, by) on the screen (y downward) as a code
// 0..7: 0 up, then clockwise to 7 up-left. An offset on an axis or a diagonal
// gets the code of that compass point; no offset counts as down (4).
int32_t direction_code(int32_t ax, int32_t ay, int32_t bx, int32_t by);
