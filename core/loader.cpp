// The program load: read, clean in two passes, write the cleaned file.
#include "core/loader.h"

#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "platform/platform.h"

void blank_comments(InterpState* state) {
  // The loader owns the program buffer while it cleans; the passes may blank
  // the one byte behind the text, which lies in the spare room.
  char* t = state->program;
  int32_t n = state->length;
  int32_t i = 0;
  while (i < n) {
    char c = t[i];
    if (c == '\t' || c == '\n') {
      t[i] = ' ';
      i += 1;
    } else if (c == '\r') {
      t[i] = ' ';
      t[i + 1] = ' ';
      i += 2;
    } else if (c == '/' && i + 1 < n && t[i + 1] == '/') {
      t[i] = ' ';
      t[i + 1] = ' ';
      i += 2;
      while (i < n) {
        uint8_t b = static_cast<uint8_t>(t[i]);
        if (b == '\n') {
          t[i] = ' ';
          i += 1;
          break;
        }
        if (b == '\r') {
          t[i] = ' ';
          i += 1;
          if (i < n && t[i] == '\n') {
            t[i] = ' ';
            i += 1;
          }
          break;
        }
        if (char_width(b) == 1) {
          t[i] = ' ';
          i += 1;
        } else {
          t[i] = ' ';
          t[i + 1] = ' ';
          i += 2;
        }
      }
    } else {
      i += 1;
    }
  }
  state->pos = 0;
}

// One pass with a read position r ahead of a write position w: the bytes
// that stay are copied down once, so the pass is linear in the text however
// many blank runs it holds. Every test looks at the text ahead of r, which is
// still the text as pass 1 left it, so skip_past scans from r with `length`
// still the end of that text.
void remove_blanks(InterpState* state) {
  char* t = state->program;
  const int32_t end = state->length;
  int32_t r = 0;
  int32_t w = 0;
  while (r < end) {
    char c = t[r];
    if (is_upper(c)) {
      // A command statement stays whole, up to its ';' or, without one, up
      // to the end of the text, where the pass ends.
      state->pos = r;
      int32_t stop = state->skip_past(';') ? state->pos : end;
      std::memmove(t + w, t + r, static_cast<size_t>(stop - r));
      w += stop - r;
      r = stop;
    } else if (c == ' ') {
      // A run of blanks and ';' goes, wherever it stands; at the end of the
      // text it cuts the text there.
      while (r < end && (t[r] == ' ' || t[r] == ';')) r++;
    } else {
      t[w++] = c;
      r++;
    }
  }
  state->length = w;
}

// Writes the cleaned text beside the program file: truncate an existing
// "tmp_<name>.txt", else create it new. -1 when neither works or the path
// does not fit its room (a name or path that no file system takes, since the
// program file itself was opened by that path). No box is shown for a failure,
// but the platform tells the user on standard error: a run that ends before
// its first statement, or a cleaned file that holds less than the text in
// which the error positions count, would otherwise go unexplained. A short
// write does not stop the run: the program runs from memory.
static int32_t write_cleaned_file(const InterpState* state, const char* path) {
  int32_t folder = split_folder_and_name(path);
  const char* name = path + folder;
  if (folder >= PATH_ROOM || std::strlen(name) >= NAME_ROOM) return -1;
  char cleaned_name[NAME_ROOM + 16];
  std::snprintf(cleaned_name, sizeof cleaned_name, "tmp_%s.txt", name);
  char cleaned_path[PATH_ROOM + NAME_ROOM + 16];
  std::memcpy(cleaned_path, path, static_cast<size_t>(folder));
  std::snprintf(cleaned_path + folder, sizeof cleaned_path - static_cast<size_t>(folder), "%s",
                cleaned_name);
  int handle = sys_create_file(cleaned_path, OPEN_TRUNCATE_EXISTING);
  if (handle < 0) handle = sys_create_file(cleaned_path, OPEN_CREATE_NEW);
  if (handle < 0) {
    sys_report_file_failure(cleaned_path);
    return -1;
  }
  if (sys_write_file(handle, state->program, state->length) != state->length) {
    sys_report_file_failure(cleaned_path);
  }
  sys_close_file(handle);
  return 0;
}

int32_t load_program(InterpState* state, const char* path) {
  state->text = state->program;
  state->reset_state();
  int file = kit_file_open(path);
  if (file == 0) {
    // Shown in the box's Shift-JIS; the file was looked for by its real name.
    char shown_path[MESSAGE_ROOM];
    sys_path_as_box_text(path, shown_path, sizeof shown_path);
    show_message("Error: Not file [ %s ]", shown_path);
    return -1;
  }
  int64_t size = kit_file_size(path);
  if (size > MAX_PROGRAM_SIZE) {
    // Printed as a 64-bit number, so that a file beyond 2 GiB is not shown negative.
    show_message("Error: File size (%lld / %d)", static_cast<long long>(size), MAX_PROGRAM_SIZE);
    kit_file_close(file);
    return -1;
  }
  // A size that cannot be told fails the load: nothing is read blindly.
  if (size < 0 || kit_file_read(state->program, size, file) == -1) {
    kit_file_close(file);
    return -1;
  }
  kit_file_close(file);
  state->length = static_cast<int32_t>(size);
  blank_comments(state);
  remove_blanks(state);
  state->program[state->length] = 0;
  state->pos = 0;
  return write_cleaned_file(state, path);
}
