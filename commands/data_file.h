// The one data file of the F command: a headerless array of signed 32-bit
// cells, little-endian on every host, in "<module dir>dt/file<n>.dat". At most
// one is open; opening always empties it. Every write is in the file (in the
// system's cache of it) when its command ends, so a kill keeps it; a write or
// move that fails is told on standard error, once per opening.
#pragma once

#include <cstdio>

extern FILE* g_data_file;  // the open data file, or nullptr

// Closes the open data file, if any; for the F command's close and open, and
// for tests that need a fresh start.
void close_data_file();
