// Command letter S: plays the preloaded sound effects once or in a loop,
// stops them, and plays or stops the looping background music. Nothing waits
// for a sound; every form gives 0. The forms: 'S' n plays sound n once;
// 'SL' n loops it; 'SS' n stops it; 'SM' n plays "dt/M<n>.mp3" (n >= 0) or
// stops the music (n < 0). An unknown sub-letter followed by an operand shows
// the text behind the sub-letter unchanged; no operand is a syntax error.
#include <cstdio>

#include "commands/commands.h"
#include "core/assets.h"
#include "core/messages.h"
#include "core/operands.h"
#include "platform/platform.h"

namespace {

// "dt/M2147483647.mp3" is the longest music path: 18 characters.
constexpr int MUSIC_PATH_ROOM = 19;

// A sound number 0..999; every negative number is outside.
bool is_sound_number(int32_t n) { return static_cast<uint32_t>(n) < ASSET_COUNT; }

void play_music(int32_t n) {
  if (n < 0) {
    kit_stop_music();
    return;
  }
  char path[MUSIC_PATH_ROOM];
  std::snprintf(path, sizeof path, "dt/M%d.mp3", n);
  kit_play_music(path, PLAY_LOOP);
}

}  // namespace

int32_t cmd_sound(InterpState* state, const char* args) {
  Operand n;
  int32_t consumed = 0;
  if (args[0] != 0 && parse_operand_in(state, args, &n, &consumed)) {
    // Only this form skips a sound that did not load; 'SL' and 'SS' pass its
    // -1 on, and the kit refuses it.
    if (is_sound_number(n.value) && g_sounds[n.value] >= 0)
      kit_play_sound(g_sounds[n.value], PLAY_ONCE, true);
    return 0;
  }
  const char* rest = args[0] != 0 ? args + 1 : args;
  if (rest[0] == 0 || !parse_operand_in(state, rest, &n, &consumed)) {
    // The parse restored the program text: `pos` stands just past the ';'.
    report_syntax_error(state, state->pos - 4);
    return 0;
  }
  switch (args[0]) {
    case 'L':
      if (is_sound_number(n.value)) kit_play_sound(g_sounds[n.value], PLAY_LOOP, true);
      break;
    case 'S':
      if (is_sound_number(n.value)) kit_stop_sound(g_sounds[n.value]);
      break;
    case 'M': play_music(n.value); break;
    default: show_message("%s", rest); break;
  }
  return 0;
}
