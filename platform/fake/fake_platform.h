// The recording fake behind the platform seam, for tests: it records every
// call as one line of text ("draw_box 0,0,640,480,0x000000,1") and every
// message box's text, answers with scripted keys, mouse and results, and
// serves files from the real file system (tests keep them in a temporary
// folder). fake_reset() puts everything back to its start.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct FakePlatform {
  // What happened, in order.
  std::vector<std::string> calls;   // every kit_ and sys_ call but the file reads
  std::vector<std::string> boxes;   // the text of every message box, exactly
  size_t max_calls = 200000;        // recording stops here, so endless loops stay bounded

  // Scripted answers.
  int init_result = 0;                    // kit_init
  int box_answer_yes_no = 7;              // the start-up question's answer (ANSWER_NO)
  int close_at_pump = 0;                  // kit_process_messages reports a close at this pump (1-based); 0 never
  int pumps = 0;                          // kit_process_messages calls so far
  int screen_mode_result = 0;             // kit_set_screen_mode
  std::set<int> keys_down;                // DirectInput scan codes held
  int mouse_buttons = 0;
  int mouse_x = 0, mouse_y = 0;
  std::set<std::string> failing_loads;    // image and sound paths whose load fails
  int64_t forced_file_size = -2;          // kit_file_size answer when >= -1
  bool fail_file_read = false;            // kit_file_read gives -1
  std::string module_path = "/fake/qorvel";  // sys_module_path
  int64_t time_seconds = 1000000;         // sys_time_seconds
  int next_handle = 1;                    // image, sound and font handles

  // How many recorded calls begin with prefix.
  int count(const std::string& prefix) const;
  // The recorded calls that begin with prefix, in order.
  std::vector<std::string> with_prefix(const std::string& prefix) const;
};

FakePlatform& fake();
void fake_reset();
