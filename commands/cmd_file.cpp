// Command letter F: 'F' n opens data file n (0..99), created empty or
// emptied; 'FW' n writes n cells from the memory pointer on, 'FR' n reads n
// cells there, 'FS' n moves the file position by n cells, 'FC' closes.
// Every form gives 0. Each write is in the file (in the system's cache of
// it) when its command ends, so that a kill or a crash later in the run keeps it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "commands/command_state.h"
#include "commands/commands.h"
#include "commands/data_file.h"
#include "core/arith.h"
#include "core/assets.h"
#include "core/messages.h"
#include "core/operands.h"
#include "platform/platform.h"

constexpr int32_t FILE_COUNT = 100;
constexpr uint32_t LAST_TRANSFER_CELL = MEM_CELLS - 1;  // mem_ptr + n may reach this, no further
constexpr int CELL_BYTES = 4;

enum class Transfer { Read, Write };

// The run's one data file.
static DataFile& data() { return g_commands.data_file; }

// Bytes of one transfer: at most MEM_CELLS - 1 cells pass at a time, so this
// fixed room serves every transfer without allocating.
static unsigned char g_cell_bytes[MEM_CELLS * CELL_BYTES];

// The language has no message for a failed write or move: the program goes
// on with the same values, and only standard error tells that its file is not
// what it wrote. reason is an errno value, never 0.
static void tell_failure(int reason) {
  // One line per opening, however many writes fail after the first (a full
  // disk fails them all).
  if (data().has_told_failure) return;
  data().has_told_failure = true;
  sys_report_file_failure(data().path, reason);
}

static int failure_reason() { return errno != 0 ? errno : EIO; }

void close_data_file() {
  // Nothing is left in the buffer; a failure here is a write that a network
  // file system had put off until the close.
  if (data().stream != nullptr && std::fclose(data().stream) != 0) tell_failure(failure_reason());
  data().stream = nullptr;
  data().is_after_read = false;
}

static void open_data_file(InterpState* state, int32_t n) {
  if (static_cast<uint32_t>(n) >= static_cast<uint32_t>(FILE_COUNT)) {
    show_message("Error: File No Over = %d", n);
    state->error = 1;
    return;
  }
  close_data_file();
  data().has_told_failure = false;
  int written = std::snprintf(data().path, sizeof data().path, "%sdt/file%d.dat", g_module_dir, n);
  // A cut path would name some other file; it counts as one that cannot be opened.
  if (written > 0 && written < static_cast<int>(sizeof data().path)) {
    data().stream = std::fopen(data().path, "w+b");
  }
  // A data file is a regular file: reading a named pipe (which this open
  // does not refuse) would wait for ever, and a device is no place for cells.
  struct stat st;
  if (data().stream != nullptr && (fstat(fileno(data().stream), &st) != 0 || !S_ISREG(st.st_mode))) {
    std::fclose(data().stream);
    data().stream = nullptr;
  }
  if (data().stream == nullptr) {
    show_message("Error: File Open = %d", n);
    state->error = 1;
  }
}

static void read_cells(InterpState* state, int32_t count) {
  data().is_after_read = true;
  size_t bytes = std::fread(g_cell_bytes, 1, static_cast<size_t>(count) * CELL_BYTES, data().stream);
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
  if (data().is_after_read) std::fseek(data().stream, 0, SEEK_CUR);
  data().is_after_read = false;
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
                              data().stream) == static_cast<size_t>(count);
  int reason = is_whole ? 0 : failure_reason();
  if (std::fflush(data().stream) != 0 && reason == 0) reason = failure_reason();
  if (reason != 0) tell_failure(reason);
}

// 'FR' and 'FW': refused when mem_ptr + n, taken without sign, passes 25999.
// A negative n that passes the bound moves nothing, and neither does a
// transfer with no data file open.
static void transfer(InterpState* state, int32_t n, Transfer direction) {
  uint32_t last = static_cast<uint32_t>(wrap_add(state->mem_ptr, n));
  if (last > LAST_TRANSFER_CELL) {
    if (direction == Transfer::Read) {
      show_message("Error: File Read Over = %d", n);
    } else {
      show_message("Error: File Write Over = %d", n);
    }
    state->error = 1;
    return;
  }
  if (data().stream == nullptr || n <= 0) return;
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
  if (data().stream == nullptr) return;
  int32_t offset = wrap_mul(n, CELL_BYTES);
  data().is_after_read = false;
  if (std::fseek(data().stream, offset, SEEK_CUR) == 0) return;
  int reason = failure_reason();
  long position = std::ftell(data().stream);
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
