// The commands' run state: everything a command keeps from one statement to
// the next, in one record with one reset. Start-up resets it before a program
// runs and again at the end of the run, which releases what the commands hold
// (the data file is closed with its cells written out, the text table and the
// string buffer are freed); tests and fuzzers reset it between runs. Scratch
// buffers that no statement reads back (the evaluator's tokens, a transfer's
// bytes) are not run state and stay with their units.
#pragma once

#include <cstdint>

#include "commands/data_file.h"
#include "commands/string_buffer.h"
#include "commands/text_table.h"
#include "core/state.h"

struct CommandState {
  // C: the pseudo-random generator of CR, seeded once, at the first CR of a run.
  uint8_t rand_seeded;   // 0 until the first CR seeds the generator
  uint32_t rand_state;   // the generator's state, meaningful from the first CR on
  // F: the one data file.
  DataFile data_file;
  // G and the text drawing of G and T.
  int32_t screen_width;   // pixels; 640 until a screen-size change is accepted
  int32_t screen_height;  // pixels; 480 likewise
  int32_t draw_width;     // the width that GC fills; starts as a copy of screen_width
  int32_t draw_height;    // the height that GC fills; starts as a copy of screen_height
  int32_t frame_wait;     // milliseconds slept before each flip; 0 or below: none
  int32_t scale;          // the drawing scale of positions; only GM changes it
  char gt_text[ARG_TEXT_ROOM];  // the text of the latest GT: at most 1,024 bytes and a zero byte
  // T: the loaded text table and the string buffer.
  TextTable text_table;
  StringBuffer string_buffer;
};

extern CommandState g_commands;

// Every command back to its start: nothing held, the generator unseeded, a
// screen of 640 x 480 pixels drawn at scale 1 with no frame wait.
void reset_commands();
