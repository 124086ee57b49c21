// The commands' run state and its one reset.
#include "commands/command_state.h"


CommandState g_commands = {0, 0, {nullptr, false, false, {0}}, 640, 480, 640, 480, 0, 1, {0},
                           {nullptr, nullptr, 0}, {nullptr, 0, 0}};

void reset_commands() {
  close_data_file();
  clear_text_table();
  clear_string_buffer();
  g_commands.rand_seeded = 0;
  g_commands.rand_state = 0;
  g_commands.screen_width = 640;
  g_commands.screen_height = 480;
  // The fill covers the screen's size as it was when the run began.
  g_commands.draw_width = g_commands.screen_width;
  g_commands.draw_height = g_commands.screen_height;
  g_commands.frame_wait = 0;
  g_commands.scale = 1;
  g_commands.gt_text[0] = 0;
}
