// The one data file of the F command: a headerless array of signed 32-bit
// cells, little-endian on every host, in "<module dir>dt/file<n>.dat". At most
// one is open; opening always empties it. Its buffered writes reach the disk
// at a seek, a close, the next open and the process's normal exit.
#pragma once

#include <cstdio>

extern FILE* g_data_file;  // the open data file, or nullptr

// Closes the open data file, if any, writing out its buffer; for the F
// command's close and open, and for tests that need a fresh start.
void close_data_file();
