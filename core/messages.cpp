// Message boxes and the reports built on them.
#include "core/messages.h"

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

const char* const g_caption = "Qorvel Language";

void show_message(const char* format, ...) {
  char text[MESSAGE_ROOM];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);  // cuts, never overruns
  va_end(args);
  sys_message_box(kit_main_window(), text, g_caption, BOX_OK);
}

int32_t take_excerpt(const InterpState* state, int32_t position, char* excerpt) {
  if (position < 0) position = 0;
  // The current text ends with a zero byte at `length`; a position beyond it
  // (a scan that stepped over a lead byte at the very end) shows nothing.
  int32_t n = 0;
  while (n < EXCERPT_LENGTH && position + n < state->length && state->text[position + n] != 0) {
    excerpt[n] = state->text[position + n];
    n++;
  }
  excerpt[n] = 0;
  return position;
}

void report_syntax_error(InterpState* state, int32_t position) {
  char excerpt[EXCERPT_LENGTH + 1];
  position = take_excerpt(state, position, excerpt);
  show_message("Error(pos=%d): %s", position, excerpt);
  state->error = 1;
}

int32_t cmd_unknown(InterpState* state, const char* /*args*/) {
  char excerpt[EXCERPT_LENGTH + 1];
  int32_t position = take_excerpt(state, state->pos - 3, excerpt);
  show_message("Non code (pos=%d): %s", position, excerpt);
  state->error = 1;
  return 0;
}
