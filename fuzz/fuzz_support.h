// What every fuzz target shares: a temporary folder, made once, that is the
// current directory and the system's own folder, with a small dt/ of assets
// the commands can reach; the reset of the run state (and, with the
// fake platform, of the fake) between inputs, so that one input never sees
// another's leftovers; and the options that an input brings behind its
// program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/state.h"

// Makes the folder and its dt/ on the first call; later calls do nothing.
void fuzz_setup_folder();
// The folder's absolute path, without a trailing '/'; "" before the set-up.
const char* fuzz_folder();
// Fake platform back to its start (recording capped low), the run state as
// fuzz_reset_run leaves it, the image and sound tables to a few loaded
// entries. Defined beside the fake: only the targets that link it may call this.
void fuzz_reset_globals();
// The run state to its start (reset_run_state, as start-up does),
// g_module_dir to the folder, and the data files of the input before gone;
// the image and sound tables are left to the caller. When an input is done,
// a target calls reset_commands, which releases what the commands hold as
// a run's end does, so that the input leaves nothing allocated that the
// fuzzer would take for a leak and run again to find.
void fuzz_reset_run();
// Writes bytes to path, relative to the folder.
void fuzz_write_file(const char* path, const uint8_t* data, size_t size);
// The whole file at path (relative to the current folder); "" when it cannot
// be read.
std::string fuzz_read_file(const char* path);

// Writes the program's bytes as prog.txt, loads it into the session's one
// state (its buffer cleared first, so that no input sees bytes of the one
// before) with the seven commands, and runs it through the main loop with
// every byte of the buffer behind the text poisoned, so that a read past the
// text shows even where it stays inside the state. Aborts when the run did
// not give the program text back or left the error flag outside 0..1.
// Returns the state, or nullptr when the load failed.
InterpState* fuzz_run_program(const uint8_t* data, size_t size);

// The lines of the text tables that the set-up writes (dt/t0.dat to
// dt/t2.dat), as a count and a list; nullptr for a table number it does not
// write. A run can only ever leave one of these, or none, loaded.
const char* const* fuzz_fixture_table(int n, int* count);

// What an input asks for besides its program. An input is the program's
// bytes, then optionally a zero byte and option bytes: the program is what
// stands before the last zero byte of the input (the whole input when there
// is none), so every program stays reachable, one with zero bytes of its
// own by a zero byte at its end. Option bytes that are missing count as 0;
// a zero among them only moves where the options begin.
struct FuzzOptions {
  int32_t pumps;         // message pumps until the window reports closed (about 101 statements each)
  uint32_t keys;         // bit k: FUZZ_KEY_CODES[k] is held
  int32_t mouse_buttons; // bit 0 left, bit 1 right
  int32_t mouse_x;       // screen pixels, 0..765
  int32_t mouse_y;       // screen pixels, 0..510
  uint32_t screen_modes; // bit k: the k-th screen-size statement of the run may be accepted
};

constexpr int FUZZ_KEY_COUNT = 12;
// The DirectInput scan codes of every key the system reads.
extern const int FUZZ_KEY_CODES[FUZZ_KEY_COUNT];
constexpr int32_t FUZZ_DEFAULT_PUMPS = 50;

// Splits an input: returns the program's length and fills options. The
// first option byte stretches the run from FUZZ_DEFAULT_PUMPS pumps (0) to
// max_pumps (255), along a square so that long runs stay rare; the next
// bytes hold the keys (two bytes), the mouse
// buttons (bits 4 and 5 of the second), the mouse position (two bytes,
// times 3 and 2), and the screen-size mask (absent: only the first change
// may be accepted).
size_t fuzz_split_input(const uint8_t* data, size_t size, int32_t max_pumps, FuzzOptions* options);

// A run's patience: a long run of costly statements (a data file opened
// half a million times) would take minutes under the sanitizers, so a
// target's message pump also reports the window closed once a run has
// taken FUZZ_PATIENCE_SECONDS. Runs that end sooner, nearly all, are
// untouched by it and stay deterministic.
constexpr int FUZZ_PATIENCE_SECONDS = 4;
void fuzz_start_patience();
bool fuzz_is_out_of_patience();
