// The file services that both backends serve the same way, on POSIX calls:
// the kit's whole-file reading, the cleaned-file writing with its two
// dispositions and the reason when it fails, the path of the running
// executable, and paths turned into the Shift-JIS text of message boxes.
#pragma once

#include <cstdint>

int posix_file_open(const char* path);                  // fd + 1, or 0
int64_t posix_file_size(const char* path);              // -1 on failure
int posix_file_read(void* buffer, int64_t size, int handle);  // 0, or -1
void posix_file_close(int handle);
int posix_create_file(const char* path, int disposition);     // fd, or -1
int64_t posix_write_file(int handle, const void* data, int64_t size);
void posix_close_file(int handle);
// Why a file could not be created, written or positioned, for a person: the
// text of the errno value reason ("No space left on device"), or for 0 the
// reason the last posix_create_file or posix_write_file failed ("Is a
// directory", "a symbolic link"; empty when nothing failed since the last
// success).
const char* posix_file_failure(int reason);
int posix_module_path(char* buffer, int room);
int posix_path_as_box_text(const char* path, char* out, int room);  // its length
