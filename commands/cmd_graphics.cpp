// Command letter G: screen size, screen fill, boxes, pixels, images, texts,
// blending, drawing scale, frame wait and flip. Every form answers 0. A form
// that rejects its arguments reports four bytes before `pos` (which stands
// just past the statement's ';') and changes nothing. Sums and products of
// program values wrap in 32 bits.
#include "commands/command_state.h"
#include "commands/commands.h"
#include "commands/decimal.h"
#include "commands/text_draw.h"
#include "core/arith.h"
#include "core/assets.h"
#include "core/command_table.h"
#include "core/messages.h"
#include "core/operands.h"
#include "platform/platform.h"

// Cells that the pixel, box and image forms read by name.
constexpr int32_t CELL_X = ('x' - 'a') * CELLS_PER_VARIABLE;
constexpr int32_t CELL_X1 = CELL_X + 1;
constexpr int32_t CELL_Y = ('y' - 'a') * CELLS_PER_VARIABLE;
constexpr int32_t CELL_Y1 = CELL_Y + 1;
constexpr int32_t CELL_R = ('r' - 'a') * CELLS_PER_VARIABLE;
constexpr int32_t CELL_G = ('g' - 'a') * CELLS_PER_VARIABLE;
constexpr int32_t CELL_B = ('b' - 'a') * CELLS_PER_VARIABLE;

constexpr int LEFT_SHIFT_SCAN_CODE = 0x2A;  // held down, it skips the frame wait

constexpr int32_t GT_COPY_LIMIT = 1023;  // no character begins at or past this byte of the copy

static int32_t reject(InterpState* state) {
  report_syntax_error(state, state->pos - 4);
  return 0;
}

// The one operand of GA, GD, GM and GW, read from the text after the
// sub-letter; false when it is missing or took no byte.
static bool read_one(InterpState* state, const char* text, int32_t* value) {
  Operand operand;
  int32_t consumed = 0;
  if (parse_operand_in(state, text, &operand, &consumed) == 0) return false;
  *value = operand.value;
  return true;
}

// What GA, GD, GM and GW do with their one operand, for the handler and for
// the prepared forms alike; each answers 0.

// Opacity in percent: below 0 keeps later drawing invisible, 100 and above
// switches blending off, so the alpha amount never reaches 255.
static int32_t set_opacity(InterpState*, int32_t percent) {
  if (percent < 0) {
    kit_set_blend(BLEND_ALPHA, 0);
  } else if (percent < 100) {
    kit_set_blend(BLEND_ALPHA, percent * 255 / 100);
  } else {
    kit_set_blend(BLEND_NONE, 0);
  }
  return 0;
}

// GD only checks that an operand is there.
static int32_t check_operand(InterpState*, int32_t) { return 0; }

static int32_t set_scale(InterpState*, int32_t v) {
  g_commands.scale = v;
  return 0;
}

static int32_t set_frame_wait(InterpState*, int32_t v) {
  g_commands.frame_wait = v;
  return 0;
}

// GA, GD, GM and GW: the operand read from the text, then apply's work.
static int32_t one_operand_form(InterpState* state, const char* text,
                                int32_t (*apply)(InterpState*, int32_t)) {
  int32_t value;
  if (!read_one(state, text, &value)) return reject(state);
  return apply(state, value);
}

static void wait_and_flip() {
  // The key is read only when there is a wait to skip.
  int32_t wait = g_commands.frame_wait;
  if (wait > 0 && kit_key_down(LEFT_SHIFT_SCAN_CODE) == 0) sys_sleep(wait);
  kit_flip();
}

static void draw_pixel(const InterpState* state) {
  const int32_t* mem = state->mem;
  kit_draw_pixel(mem[CELL_X], mem[CELL_Y], kit_color(mem[CELL_R], mem[CELL_G], mem[CELL_B]));
}

// The far corner's column and row stay unfilled, so the box covers
// (x1 - 1) by (y1 - 1) pixels.
static void draw_box(const InterpState* state) {
  const int32_t* mem = state->mem;
  int32_t x = mem[CELL_X];
  int32_t y = mem[CELL_Y];
  KitColor color = kit_color(mem[CELL_R], mem[CELL_G], mem[CELL_B]);
  kit_draw_box(x, y, wrap_add(wrap_add(x, mem[CELL_X1]), -1),
               wrap_add(wrap_add(y, mem[CELL_Y1]), -1), color, true);
}

static void fill_with(KitColor color) {
  kit_draw_box(0, 0, g_commands.draw_width, g_commands.draw_height, color, true);
}

// Fills the whole screen by drawing, so blending applies to the fill. Black
// is asked for first, whether operands follow or not.
static int32_t fill_screen(InterpState* state, const char* text) {
  KitColor color = kit_color(0, 0, 0);
  if (text[0] != 0) {
    int32_t rgb[3];
    if (parse_operands(state, text, rgb, 3, nullptr) < 3) return reject(state);
    color = kit_color(rgb[0], rgb[1], rgb[2]);
  }
  fill_with(color);
  return 0;
}

// A refused size is ignored without a word; an accepted one reloads every
// image and the font, since the kit may drop them with the old screen.
static void change_screen_size(const int32_t* size) {
  if (kit_set_screen_mode(size[0], size[1], 32, 60) != 0) return;
  g_commands.screen_width = size[0];
  g_commands.draw_width = size[0];
  g_commands.screen_height = size[1];
  g_commands.draw_height = size[1];
  kit_draw_to_back_buffer();
  load_images();
  create_text_font();
}

static int32_t set_screen_size(InterpState* state, const char* text) {
  int32_t size[2];
  if (parse_operands(state, text, size, 2, nullptr) < 2) return reject(state);
  change_screen_size(size);
  return 0;
}

// Copies a quoted text that begins at source (just past its opening quote)
// into the commands' gt_text, up to the closing quote or the end of the
// argument text. A lead byte standing last before that end is copied alone.
static void copy_quoted(const char* source) {
  int32_t i = 0;
  int32_t j = 0;
  while (source[j] != 0 && source[j] != '"' && i < GT_COPY_LIMIT) {
    int32_t width = char_width(static_cast<uint8_t>(source[j]));
    if (width == 2 && source[j + 1] == 0) width = 1;
    for (int32_t k = 0; k < width; k++) g_commands.gt_text[i++] = source[j++];
  }
  g_commands.gt_text[i] = 0;
}

// The position comes from two operands; the text is either quoted, right
// behind them (and their comma), or an operand drawn as its decimal value.
static int32_t draw_text(InterpState* state, const char* text) {
  int32_t position[2];
  const char* rest = nullptr;
  if (parse_operands(state, text, position, 2, &rest) < 2) return reject(state);
  if (rest[0] == '"') {
    copy_quoted(rest + 1);
  } else {
    int32_t value;
    if (!read_one(state, rest, &value)) return reject(state);
    format_decimal(value, g_commands.gt_text);
  }
  draw_text_lines(position[0], position[1], g_commands.gt_text);
  return 0;
}

// An image number alone takes its position from the cells x and y.
static void take_image_position(const InterpState* state, int32_t count, int32_t* values) {
  if (count == 1) {
    values[1] = state->mem[CELL_X];
    values[2] = state->mem[CELL_Y];
  }
}

static bool is_image_number(int32_t n) { return n >= 0 && n < ASSET_COUNT; }

// The position is scaled, the image's size is not. A missing image draws nothing.
static void draw_image_at(const int32_t* values) {
  int32_t n = values[0];
  if (g_images[n] < 0) return;
  kit_draw_image(wrap_mul(values[1], g_commands.scale), wrap_mul(values[2], g_commands.scale), g_images[n], true);
}

static int32_t draw_image(InterpState* state, const char* text) {
  int32_t values[3];
  int32_t count = parse_operands(state, text, values, 3, nullptr);
  if (count != 1 && count != 3) return reject(state);
  take_image_position(state, count, values);
  if (!is_image_number(values[0])) return reject(state);
  draw_image_at(values);
  return 0;
}

int32_t cmd_graphics(InterpState* state, const char* args) {
  switch (args[0]) {
    case 'A':
      return one_operand_form(state, args + 1, set_opacity);
    case 'B':
      draw_box(state);
      return 0;
    case 'C':
      return fill_screen(state, args + 1);
    case 'D':
      return one_operand_form(state, args + 1, check_operand);
    case 'F':
      wait_and_flip();
      return 0;
    case 'M':
      return one_operand_form(state, args + 1, set_scale);
    case 'P':
      draw_pixel(state);
      return 0;
    case 'S':
      return set_screen_size(state, args + 1);
    case 'T':
      return draw_text(state, args + 1);
    case 'W':
      return one_operand_form(state, args + 1, set_frame_wait);
    default:
      return draw_image(state, args);
  }
}

// The prepared forms: each reads its kept operands with the present memory
// and does what the handler's form does after its reading. Every G form
// answers 0.

namespace {

bool run_box(InterpState* state, const PreparedCommand*, int32_t* value) {
  draw_box(state);
  *value = 0;
  return true;
}

bool run_fill(InterpState* state, const PreparedCommand* prepared, int32_t* value) {
  int32_t rgb[3];
  if (!prepared_values(state, prepared, rgb)) return false;
  // Black is asked for first, as in fill_screen.
  KitColor color = kit_color(0, 0, 0);
  if (prepared->count == 3) color = kit_color(rgb[0], rgb[1], rgb[2]);
  fill_with(color);
  *value = 0;
  return true;
}

bool run_flip(InterpState*, const PreparedCommand*, int32_t* value) {
  wait_and_flip();
  *value = 0;
  return true;
}

bool run_pixel(InterpState* state, const PreparedCommand*, int32_t* value) {
  draw_pixel(state);
  *value = 0;
  return true;
}

bool run_screen_size(InterpState* state, const PreparedCommand* prepared, int32_t* value) {
  int32_t size[2];
  if (!prepared_values(state, prepared, size)) return false;
  change_screen_size(size);
  *value = 0;
  return true;
}

// GT with a quoted text, kept in `data` from just past its opening quote.
bool run_quoted_text(InterpState* state, const PreparedCommand* prepared, int32_t* value) {
  int32_t position[2];
  if (!prepared_values(state, prepared, position)) return false;
  copy_quoted(static_cast<const char*>(prepared->data));
  draw_text_lines(position[0], position[1], g_commands.gt_text);
  *value = 0;
  return true;
}

// GT with an operand after the position, drawn as its decimal value.
bool run_value_text(InterpState* state, const PreparedCommand* prepared, int32_t* value) {
  int32_t values[3];
  if (!prepared_values(state, prepared, values)) return false;
  format_decimal(values[2], g_commands.gt_text);
  draw_text_lines(values[0], values[1], g_commands.gt_text);
  *value = 0;
  return true;
}

// An image number outside 0..999 is the handler's to report.
bool run_image(InterpState* state, const PreparedCommand* prepared, int32_t* value) {
  int32_t values[3] = {0, 0, 0};  // one or three of them are read
  if (!prepared_values(state, prepared, values) || !is_image_number(values[0])) return false;
  take_image_position(state, prepared->count, values);
  draw_image_at(values);
  *value = 0;
  return true;
}

bool prepare_text_form(const char* text, PreparedCommand* out) {
  int32_t end;
  if (decode_operands(text, out->operands, 2, &end) < 2) return false;
  const char* rest = text + end;
  if (rest[0] == '"') {
    out->count = 2;
    out->data = rest + 1;
    out->run = run_quoted_text;
    return true;
  }
  if (decode_read(read_operand<DecodeReading>, rest, 0, &out->operands[2]) <= 0) return false;
  out->count = 3;
  out->run = run_value_text;
  return true;
}

bool prepare_image(const char* text, PreparedCommand* out) {
  int32_t end;
  int32_t count = decode_operands(text, out->operands, 3, &end);
  if (count != 1 && count != 3) return false;
  const OperandCode& n = out->operands[0];
  if (n.form == FORM_NUMBER && !is_image_number(n.a)) return false;
  out->count = count;
  out->run = run_image;
  return true;
}

}  // namespace

bool prepare_graphics(const char* args, const CommandTarget*, PreparedCommand* out) {
  switch (args[0]) {
    case 'A': return prepare_operand(args + 1, run_with_value<set_opacity>, out);
    case 'B': out->run = run_box; return true;
    case 'C':
      if (args[1] == 0) {
        out->run = run_fill;
        return true;
      }
      return prepare_operands(args + 1, 3, run_fill, out);
    case 'D': return prepare_operand(args + 1, run_with_value<check_operand>, out);
    case 'F': out->run = run_flip; return true;
    case 'M': return prepare_operand(args + 1, run_with_value<set_scale>, out);
    case 'P': out->run = run_pixel; return true;
    case 'S': return prepare_operands(args + 1, 2, run_screen_size, out);
    case 'T': return prepare_text_form(args + 1, out);
    case 'W': return prepare_operand(args + 1, run_with_value<set_frame_wait>, out);
    default: return prepare_image(args, out);
  }
}
