// The one data file of the F command: a headerless array of signed 32-bit
// cells, little-endian on every host, in "<module dir>dt/file<n>.dat". At most
// one is open; opening always empties it. Every write is in the file (in the
// system's cache of it) when its command ends, so a kill keeps it; a write or
// move that fails is told on standard error, once per opening.
#pragma once

#include <cstdio>

#include "core/assets.h"

constexpr int DATA_PATH_ROOM = MODULE_DIR_ROOM + 32;

// The data file of a run, the commands' `data_file` (command_state.h).
struct DataFile {
  FILE* stream;               // the open data file, or nullptr
  // The C library wants a positioning call between a read and a following
  // write on one stream; a write followed by a read needs none, since every
  // write is flushed.
  bool is_after_read;         // the last transfer on the stream read
  bool has_told_failure;      // a failed write or move was told since the opening
  char path[DATA_PATH_ROOM];  // the open file's path, for that line
};

// Closes the open data file, if any; for the F command's close and open, and
// part of reset_commands.
void close_data_file();
