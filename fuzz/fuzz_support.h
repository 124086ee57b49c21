// What every fuzz target shares: a temporary folder, made once, that is the
// current directory and the system's own folder, with a small dt/ of assets
// the commands can reach; and the reset of the fake platform and of the
// command globals between inputs, so that one input never sees another's
// leftovers.
#pragma once

#include <cstddef>
#include <cstdint>

// Makes the folder and its dt/ on the first call; later calls do nothing.
void fuzz_setup_folder();
// Fake platform back to its start (recording capped low), command globals to
// their start values, the image and sound tables to a few loaded entries.
void fuzz_reset_globals();
// Writes bytes to path, relative to the folder.
void fuzz_write_file(const char* path, const uint8_t* data, size_t size);
