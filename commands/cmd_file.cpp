// Command letter F: 'F' n opens data file n (0..99), created empty or
// emptied; 'FW' n writes n cells from the memory pointer on, 'FR' n reads n
// cells there, 'FS' n moves the file position by n cells, 'FC' closes.
// Every form gives 0. Each write is in the file (in the system's cache of
// it) when its command ends, so that a kill or a crash later in the run keeps it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "commands/commands.h"
#include "commands/data_file.h"
#include "core/assets.h"
#include "core/messages.h"
#include "core/operands.h"
#include "platform/platform.h"

FILE* g_data_file = nullptr;

constexpr int32_t FILE_COUNT = 100;
constexpr uint32_t LAST_TRANSFER_CELL = MEM_CELLS - 1;  // mem_ptr + n may reach this, no further
constexpr int CELL_BYTES = 4;
constexpr int DATA_PATH_ROOM = MODULE_DIR_ROOM + 32;

enum class Transfer { Read, Write };

// The C library wants a positioning call between a read and a following write
// on one stream. A write followed by a read needs none, since every write is
// flushed; runs of reads stay buffered.
static bool g_is_after_read = false;

// The open file's path, for the line that tells a failed write or move, and
// whether that line has been written since the file was opened: one line per
// opening, however many writes fail after the first (a full disk fails them all).
static char g_data_path[DATA_PATH_ROOM];
static bool g_has_told_failure = false;

// Bytes of one transfer: at most MEM_CELLS - 1 cells pass at a time, so this
// fixed room serves every transfer without allocating.
static unsigned char g_cell_bytes[MEM_CELLS * CELL_BYTES];

// The language has no message for a failed write or move: the program goes
// on with the same values, and only standard error tells that its file is not
// what it wrote. reason is an errno value, never 0.
static void tell_failure(int reason) {
  if (g_has_told_failure) return;
  g_has_told_failure = true;
  sys_report_file_failure(g_data_path, reason);
}

static int failure_reason() { return errno != 0 ? errno : EIO; }

void close_data_file() {
  // Nothing is left in the buffer; a failure here is a write that a network
  // file system had put off until the close.
  if (g_data_file != nullptr && std::fclose(g_data_file) != 0) tell_failure(failure_reason());
  g_data_file = nullptr;
  g_is_after_read = false;
}

static void open_data_file(InterpState* state, int32_t n) {
  if (static_cast<uint32_t>(n) >= static_cast<uint32_t>(FILE_COUNT)) {
    show_message("Error: File No Over = %d", n);
    state->error = 1;
    return;
  }
  close_data_file();
  g_has_told_failure = false;
  int written = std::snprintf(g_data_path, sizeof g_data_path, "%sdt/file%d.dat", g_module_dir, n);
  // A cut path would name some other file; it counts as one that cannot be opened.
  if (written > 0 && written < static_cast<int>(sizeof g_data_path)) {
    g_data_file = std::fopen(g_data_path, "w+b");
  }
  // A data file is a regular file: reading a named pipe (which this open
  // does not refuse) would wait for ever, and a device is no place for cells.
  struct stat st;
  if (g_data_file != nullptr && (fstat(fileno(g_data_file), &st) != 0 || !S_ISREG(st.st_mode))) {
    std::fclose(g_data_file);
    g_data_file = nullptr;
  }
  if (g_data_file == nullptr) {
    show_message("Error: File Open = %d", n);
    state->error = 1;
  }
}

static void read_cells(InterpState* state, int32_t count) {
  g_is_after_read = true;
  size_t bytes = std::fread(g_cell_bytes, 1, static_cast<size_t>(count) * CELL_BYTES, g_data_file);
  // Only whole cells reach the memory; a short read leaves the rest as it was.
  int32_t* cell = state->mem + state->mem_ptr;
  for (size_t i = 0; i + CELL_BYTES <= bytes; i += CELL_BYTES, cell++) {
    const unsigned char* b = g_cell_bytes + i;
    uint32_t value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    *cell = static_cast<int32_t>(value);
  }
}

// One write call per command however many cells it moves, so a loop of small
// writes costs one system call each and a large one no more than before.
static void write_cells(InterpState* state, int32_t count) {
  if (g_is_after_read) std::fseek(g_data_file, 0, SEEK_CUR);
  g_is_after_read = false;
  const int32_t* cell = state->mem + state->mem_ptr;
  for (int32_t i = 0; i < count; i++) {
    uint32_t value = static_cast<uint32_t>(cell[i]);
    unsigned char* b = g_cell_bytes + i * CELL_BYTES;
    b[0] = static_cast<unsigned char>(value);
    b[1] = static_cast<unsigned char>(value >> 8);
    b[2] = static_cast<unsigned char>(value >> 16);
    b[3] = static_cast<unsigned char>(value >> 24);
  }
  // A failed write leaves the position after the bytes that did reach the file.
  bool is_whole = std::fwrite(g_cell_bytes, CELL_BYTES, static_cast<size_t>(count),
                              g_data_file) == static_cast<size_t>(count);
  int reason = is_whole ? 0 : failure_reason();
  if (std::fflush(g_data_file) != 0 && reason == 0) reason = failure_reason();
  if (reason != 0) tell_failure(reason);
}

// 'FR' and 'FW': refused when mem_ptr + n, taken without sign, passes 25999.
// A negative n that passes the bound moves nothing, and neither does a
// transfer with no data file open.
static void transfer(InterpState* state, int32_t n, Transfer direction) {
  uint32_t last = static_cast<uint32_t>(state->mem_ptr) + static_cast<uint32_t>(n);
  if (last > LAST_TRANSFER_CELL) {
    if (direction == Transfer::Read) {
      show_message("Error: File Read Over = %d", n);
    } else {
      show_message("Error: File Write Over = %d", n);
    }
    state->error = 1;
    return;
  }
  if (g_data_file == nullptr || n <= 0) return;
  if (direction == Transfer::Read) {
    read_cells(state, n);
  } else {
    write_cells(state, n);
  }
}

// 'FS': n cells from the current position; the byte offset wraps in 32 bits.
// A failed move leaves the position as it was. A move to before the start
// fails by the language's own rule and is not told; any other failure is.
static void seek_cells(int32_t n) {
  if (g_data_file == nullptr) return;
  int32_t offset = static_cast<int32_t>(static_cast<uint32_t>(n) * CELL_BYTES);
  g_is_after_read = false;
  if (std::fseek(g_data_file, offset, SEEK_CUR) == 0) return;
  int reason = failure_reason();
  long position = std::ftell(g_data_file);
  if (offset < 0 && position >= 0 && position < -static_cast<long>(offset)) return;
  // Past the largest file the file system takes, the system says only
  // "Invalid argument"; what it means for the program is a file too large.
  tell_failure(reason == EINVAL ? EFBIG : reason);
}

int32_t cmd_file(InterpState* state, const char* args) {
  Operand op;
  int32_t consumed;
  if (args[0] != 0 && parse_operand_in(state, args, &op, &consumed)) {
    open_data_file(state, op.value);
    return 0;
  }
  char letter = args[0];
  const char* rest = letter != 0 ? args + 1 : args;
  if (rest[0] != 0 && parse_operand_in(state, rest, &op, &consumed)) {
    switch (letter) {
      case 'R': transfer(state, op.value, Transfer::Read); break;
      case 'W': transfer(state, op.value, Transfer::Write); break;
      case 'S': seek_cells(op.value); break;
      default: show_message("%s", rest); break;
    }
    return 0;
  }
  if (letter == 'C') {
    close_data_file();
    return 0;
  }
  report_syntax_error(state, state->pos - 4);
  return 0;
}
