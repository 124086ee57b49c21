// Command letter C: CC infix expressions, CH hit test, CL line step with its
// direction, CR pseudo-random numbers, C_ trigonometry and square roots in
// hundredths. `pos` stands just past the statement's ';' while it runs, and
// every operand parse gives the program text back before C reports.
#include <cstdint>
#include <cmath>

#include "commands/calc.h"
#include "commands/command_state.h"
#include "commands/commands.h"
#include "commands/expr.h"
#include "core/arith.h"
#include "core/command_table.h"
#include "core/messages.h"
#include "core/operands.h"
#include "platform/platform.h"

namespace {

// A rejected argument text is reported four bytes before `pos`.
int32_t reject(InterpState* state) {
  report_syntax_error(state, state->pos - 4);
  return 0;
}

// |v|, except that -2147483648 stays itself and so compares below every other magnitude.
int32_t magnitude(int32_t v) { return v < 0 ? wrap_neg(v) : v; }

constexpr int32_t HIT_OPERANDS = 6;   // px, py, rx, ry, rw, rh
constexpr int32_t LINE_OPERANDS = 5;  // ax, ay, bx, by, s

// Whether (px, py) lies in the rectangle: its left and top edges inside,
// its right and bottom edges outside.
int32_t hit(const int32_t* v) {
  int32_t px = v[0], py = v[1], rx = v[2], ry = v[3], rw = v[4], rh = v[5];
  return rx <= px && px < wrap_add(rx, rw) && ry <= py && py < wrap_add(ry, rh);
}

int32_t hit_test(InterpState* state, const char* text) {
  int32_t v[HIT_OPERANDS];
  if (parse_operands(state, text, v, HIT_OPERANDS, nullptr) < HIT_OPERANDS) return reject(state);
  return hit(v);
}

// Moves x and y one step from (ax, ay) toward (bx, by); the direction code.
int32_t step_line(InterpState* state, const int32_t* v) {
  int32_t ax = v[0], ay = v[1], bx = v[2], by = v[3], s = v[4];
  int32_t dx = wrap_sub(bx, ax);
  int32_t dy = wrap_sub(by, ay);
  int32_t step_x, step_y;
  // A tie goes to the vertical axis. A dy of -2147483648 has the lowest
  // magnitude of all, so even a dx of 0 would win against it: that case steps
  // vertically too, toward the target, instead of dividing by zero.
  if (magnitude(dx) > magnitude(dy) && dx != 0) {
    step_x = dx >= 0 ? s : wrap_neg(s);
    step_y = wrap_div(wrap_mul(step_x, dy), dx);
  } else {
    step_y = dy >= 0 ? s : wrap_neg(s);
    step_x = dy == 0 ? 0 : wrap_div(wrap_mul(step_y, dx), dy);
  }
  state->mem[('x' - 'a') * CELLS_PER_VARIABLE] = wrap_add(ax, step_x);
  state->mem[('y' - 'a') * CELLS_PER_VARIABLE] = wrap_add(ay, step_y);
  return direction_code(ax, ay, bx, by);
}

int32_t line_step(InterpState* state, const char* text) {
  int32_t v[LINE_OPERANDS];
  if (parse_operands(state, text, v, LINE_OPERANDS, nullptr) < LINE_OPERANDS) return reject(state);
  return step_line(state, v);
}

int32_t random_number() {
  if (g_commands.rand_seeded == 0) {
    g_commands.rand_seeded = 1;
    g_commands.rand_state = static_cast<uint32_t>(sys_time_seconds());
  }
  g_commands.rand_state = g_commands.rand_state * 214013u + 2531011u;
  return static_cast<int32_t>((g_commands.rand_state >> 16) & 32767u);
}

// The operand in hundredths, the function in double precision, the result
// back in hundredths, truncated. The range is tested before the conversion,
// which would be undefined for NaN, infinities and values outside int32.
int32_t hundredths(InterpState* state, const char* text) {
  char function = text[0];
  if (function == 0) return reject(state);
  Operand operand;
  int32_t consumed = 0;
  if (!parse_operand_in(state, text + 1, &operand, &consumed)) return reject(state);
  double x = static_cast<float>(operand.value) / 100.0f;
  double y;
  switch (function) {
    case 'C': y = std::cos(x); break;
    case 'S': y = std::sin(x); break;
    case 'T': y = std::tan(x); break;
    case 'Q': y = std::sqrt(x); break;
    default: return 0;
  }
  float z = static_cast<float>(y) * 100.0f;
  if (!(z >= -2147483648.0f && z < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(z);
}

// The prepared forms: the operands read once, the work as above.

bool run_hit_test(InterpState* state, const PreparedCommand* prepared, int32_t* value) {
  int32_t v[HIT_OPERANDS];
  if (!prepared_values(state, prepared, v)) return false;
  *value = hit(v);
  return true;
}

bool run_line_step(InterpState* state, const PreparedCommand* prepared, int32_t* value) {
  int32_t v[LINE_OPERANDS];
  if (!prepared_values(state, prepared, v)) return false;
  *value = step_line(state, v);
  return true;
}

bool run_random(InterpState*, const PreparedCommand*, int32_t* value) {
  *value = random_number();
  return true;
}

}  // namespace

bool prepare_calc(const char* args, const CommandTarget* target, PreparedCommand* out) {
  switch (args[0]) {
    case 'C': return compile_expression(args + 1, target, out);
    case 'H': return prepare_operands(args + 1, HIT_OPERANDS, run_hit_test, out);
    case 'L': return prepare_operands(args + 1, LINE_OPERANDS, run_line_step, out);
    case 'R':
      out->run = run_random;
      return true;
    // C_ is read at every run; any other sub-letter reports.
    default: return false;
  }
}

int32_t direction_code(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  float fdx = static_cast<float>(bx) - static_cast<float>(ax);
  float fdy = static_cast<float>(by) - static_cast<float>(ay);
  // The angle turns clockwise on the screen from straight down.
  float t;
  if (fdx == 0.0f) {
    t = fdy < 0.0f ? 3.1415927f : 0.0f;
  } else if (fdy == 0.0f) {
    t = fdx < 0.0f ? 1.5707964f : 4.712389f;
  } else {
    float h = static_cast<float>(std::hypot(static_cast<double>(fdx), std::fabs(static_cast<double>(fdy))));
    double r = static_cast<double>(fdx) / static_cast<double>(h);
    float a = static_cast<float>(std::acos(r));
    if (fdy < 0.0f) a = 6.2831855f - a;
    a = a - 1.5707964f;
    if (a < 0.0f) a = a + 6.2831855f;
    t = a;
  }
  // A little over an eighth turn, so that the axes and diagonals fall just
  // inside the sector that begins at them.
  t = t + 0.7863982f;
  if (t < 1.5707964f) return 4;
  if (t < 2.3561945f) return 5;
  if (t < 3.1415927f) return 6;
  if (t < 3.926991f) return 7;
  if (t < 4.712389f) return 0;
  if (t < 5.497787f) return 1;
  if (t < 6.2831855f) return 2;
  return 3;
}

int32_t cmd_calc(InterpState* state, const char* args) {
  switch (args[0]) {
    case 'C': return eval_expression(state, args + 1);
    case 'H': return hit_test(state, args + 1);
    case 'L': return line_step(state, args + 1);
    case 'R': return random_number();
    case '_': return hundredths(state, args + 1);
    default: {
      // An empty argument text lands here too: its zero byte is no sub-letter.
      char excerpt[EXCERPT_LENGTH + 1];
      int32_t position = take_excerpt(state, state->pos - 4, excerpt);
      show_message("Non code (pos=%d): %s", position, excerpt);
      state->error = 1;
      return 0;
    }
  }
}
