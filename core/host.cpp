// The entry point's sequence, in the order the system has always started:
// kit options and caption, window or full screen, kit start, font, images,
// sounds, back buffer, state, program, statements, teardown.
#include "core/host.h"

#include <cstdio>
#include <cstring>

#include "commands/command_state.h"
#include "commands/commands.h"
#include "core/command_table.h"
#include "core/loader.h"
#include "core/messages.h"
#include "core/engine.h"
#include "core/step.h"
#include "platform/platform.h"

InterpState* g_state = nullptr;
const char* const g_default_program = "Tolvane.txt";

static const char* const WINDOW_CAPTION = "Qorvel(Tolvane) Language";

namespace {

// The seven commands: each letter's handler and the preparer that the
// handler offers (nullptr: its texts are read at every run). D, F and S show
// boxes, touch files or play sounds, which outweigh reading their text.
struct CommandEntry {
  char letter;
  CommandHandler handler;
  CommandPreparer prepare;
};

const CommandEntry COMMANDS[] = {
    {'C', cmd_calc, prepare_calc},         {'D', cmd_display, nullptr},
    {'F', cmd_file, nullptr},              {'G', cmd_graphics, prepare_graphics},
    {'K', cmd_key, prepare_key},           {'S', cmd_sound, nullptr},
    {'T', cmd_text, prepare_text},
};

}  // namespace

void install_commands(InterpState* state) {
  for (const CommandEntry& command : COMMANDS) state->handlers[command.letter - 'A'] = command.handler;
}

CommandPreparer command_preparer(CommandHandler handler) {
  for (const CommandEntry& command : COMMANDS) {
    if (command.handler == handler) return command.prepare;
  }
  return nullptr;
}

void reset_run_state() {
  reset_commands();
  engine_reset();
}

RunEnd run_statements(InterpState* state) {
#ifdef QORVEL_REFERENCE_STEP
  return step_statements(state);
#else
  // Statements run through the engine in batches of 101; the messages are
  // pumped after each whole batch, so after every 101st statement.
  while (engine_run(state, PUMP_COUNT_LIMIT + 1)) {
    if (kit_process_messages() != 0) return RunEnd::WindowClosed;
  }
  return RunEnd::Stopped;
#endif
}

RunEnd step_statements(InterpState* state) {
  int32_t count = 0;
  while (state->pos < state->length) {
    if (state->pos < 0 || state->error != 0 || step(state) == 0) break;
    if (++count > PUMP_COUNT_LIMIT) {
      count = 0;
      if (kit_process_messages() != 0) return RunEnd::WindowClosed;
    }
  }
  return RunEnd::Stopped;
}

// Windowed when "debug.ini" lies in the system's own folder, else as asked.
static void decide_window_mode(const char* program_path) {
  char ini[MODULE_DIR_ROOM + 16];
  std::snprintf(ini, sizeof ini, "%s%s", g_module_dir, "debug.ini");
  int file = kit_file_open(ini);
  if (file != 0) {
    kit_file_close(file);
    kit_set_windowed(true);
    return;
  }
  // The question is composed in the argument buffer and cut at its end when
  // a very long path does not fit. The path is a file system name; the box
  // shows it in the box's own Shift-JIS, never cut within a character.
  static const char HEAD[] = "Program file : ";
  constexpr int HEAD_LENGTH = sizeof HEAD - 1;
  std::memcpy(g_arg_text, HEAD, HEAD_LENGTH);
  int length = HEAD_LENGTH + sys_path_as_box_text(program_path, g_arg_text + HEAD_LENGTH,
                                                  ARG_TEXT_ROOM - HEAD_LENGTH);
  std::snprintf(g_arg_text + length, sizeof g_arg_text - length, "\n\nFull screen mode?");
  if (sys_message_box(kit_main_window(), g_arg_text, WINDOW_CAPTION, BOX_YES_NO) != ANSWER_YES) {
    kit_set_windowed(true);
  }
}

static void release_font_and_end() {
  if (g_font != 0) kit_delete_font(g_font);
  g_font = 0;
  kit_end();
}

int32_t host_main(const char* command_line) {
  const char* program_path = command_line[0] != 0 ? command_line : g_default_program;
  reset_run_state();
  kit_use_direct_input(false);
  kit_enable_log_file(false);
  kit_set_window_caption(WINDOW_CAPTION);
  find_module_dir();
  decide_window_mode(program_path);
  if (kit_init() == -1) return -1;
  create_text_font();
  load_images();
  load_sounds();
  kit_draw_to_back_buffer();
  kit_clear_screen();

  InterpState* state = new_state();
  if (state == nullptr) {
    show_message("Error: Out of memory");
    release_font_and_end();
    return 0;
  }
  install_commands(state);
  g_state = state;

  if (load_program(state, program_path) == 0 &&
      run_statements(state) == RunEnd::Stopped) {
    state->reset_state();
    free_state(state);
    g_state = nullptr;
  }
  // After a failed load or a closed window the state is left to the process's end.
  release_font_and_end();
  // What the commands hold goes as the process ends: the data file's cells
  // are written out, the text table and the string buffer are freed.
  reset_commands();
  return 0;
}
