#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

int posix_file_open(const char* path) {
  // Opened without waiting: a named pipe in a file's place would otherwise
  // block the open until some other process wrote to it.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  // Only regular files count: a folder or a pipe of the same name is no file.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 0;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd + 1;  // handles are nonzero; 0 means failure
}

int64_t posix_file_size(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int posix_file_read(void* buffer, int64_t size, int handle) {
  char* out = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < size) {
    ssize_t n = ::read(handle - 1, out + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;  // an error, or the file shrank under us
    done += n;
  }
  return 0;
}

void posix_file_close(int handle) {
  if (handle > 0) ::close(handle - 1);
}

// The last failure of posix_create_file or posix_write_file, which
// posix_file_failure(LAST_FILE_SERVICE_FAILURE) tells: an errno value, or one
// of these.
constexpr int NO_FAILURE = 0;
constexpr int NOT_REGULAR_FILE = -1;
constexpr int SYMBOLIC_LINK = -2;
static int g_file_failure = NO_FAILURE;

// Keeps the reason of a failed create. A truncation that finds no file, or a
// creation that finds one, says only that the other disposition applies: it
// is kept only when no better reason is, so that after both tries the reason
// told is the one that matters (the folder in the file's place, the folder
// that cannot be written to).
static void note_create_failure(int failure, bool says_only_other_disposition) {
  if (!says_only_other_disposition || g_file_failure == NO_FAILURE) g_file_failure = failure;
}

int posix_create_file(const char* path, int disposition) {
  // Without waiting: a named pipe of that name with no reader fails the
  // open (as an unwritable file does) instead of blocking it for ever. Never
  // through a symbolic link: the cleaned text would overwrite the file that
  // it points at, or appear where it points.
  int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  bool creates = disposition == OPEN_CREATE_NEW;
  flags |= creates ? (O_CREAT | O_EXCL) : O_TRUNC;
  int fd = ::open(path, flags, 0644);
  if (fd < 0) {
    int err = errno;
    struct stat st;
    bool is_link = ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
    if (is_link) {
      note_create_failure(SYMBOLIC_LINK, false);
    } else if (err == ENXIO) {  // a named pipe or a socket without a reader
      note_create_failure(NOT_REGULAR_FILE, false);
    } else {
      note_create_failure(err, creates ? err == EEXIST : err == ENOENT);
    }
    return -1;
  }
  // A pipe with a reader, or a device, opens; it is no place for the text.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    note_create_failure(NOT_REGULAR_FILE, false);
    return -1;
  }
  g_file_failure = NO_FAILURE;
  return fd;
}

int64_t posix_write_file(int handle, const void* data, int64_t size) {
  const char* in = static_cast<const char*>(data);
  int64_t done = 0;
  while (done < size) {
    ssize_t n = ::write(handle, in + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      g_file_failure = n < 0 ? errno : EIO;  // a full disk, the file-size limit
      return done > 0 ? done : -1;
    }
    done += n;
  }
  return done;
}

const char* posix_file_failure(int reason) {
  if (reason == LAST_FILE_SERVICE_FAILURE) reason = g_file_failure;
  switch (reason) {
    case NO_FAILURE: return "";
    case NOT_REGULAR_FILE: return "not a regular file";
    case SYMBOLIC_LINK: return "a symbolic link";
    default: return std::strerror(reason);
  }
}

void posix_close_file(int handle) {
  if (handle >= 0) ::close(handle);
}

int posix_module_path(char* buffer, int room) {
  if (room <= 0) return 0;
  ssize_t n = ::readlink("/proc/self/exe", buffer, static_cast<size_t>(room - 1));
  if (n <= 0) {
    buffer[0] = 0;
    return 0;
  }
  buffer[n] = 0;
  return static_cast<int>(n);
}

// The encoding of file names: the codeset of the locale that the environment
// names (LC_ALL, LC_CTYPE, LANG), read without touching the process's own
// locale. Under the plain C locale, or a locale this machine lacks, names are
// taken as UTF-8: ASCII names read the same, and UTF-8 is what file names
// hold on a system set up today.
static void file_name_codeset(char* out, size_t room) {
  const char* codeset = "UTF-8";
  locale_t environment = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (environment != static_cast<locale_t>(0)) {
    const char* named = ::nl_langinfo_l(CODESET, environment);
    if (named != nullptr && named[0] != 0 && std::strcmp(named, "ANSI_X3.4-1968") != 0 &&
        std::strcmp(named, "ASCII") != 0)
      codeset = named;
  }
  std::snprintf(out, room, "%s", codeset);
  if (environment != static_cast<locale_t>(0)) ::freelocale(environment);
}

static const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1);
constexpr size_t PIECE_ROOM = 8;  // a CP932 character is at most 2 bytes

// Converts the one character at the start of in (in_left bytes) to CP932 into
// piece; returns the bytes of in that it took. A byte that begins no character
// of the names' encoding gives one '?', and so does a whole character that
// CP932 lacks.

static size_t next_character(iconv_t to_unicode, iconv_t to_cp932, const char* in, size_t in_left,
                             char* piece, size_t* piece_length) {
  piece[0] = '?';
  *piece_length = 1;
  if (to_unicode == NO_CONVERTER || to_cp932 == NO_CONVERTER) {
    // No converters: ASCII passes, every other byte is one '?'.
    if (static_cast<unsigned char>(in[0]) < 0x80) piece[0] = in[0];
    return 1;
  }
  uint32_t code = 0;  // room for exactly one character, so that iconv stops after it
  char* in_at = const_cast<char*>(in);
  char* code_at = reinterpret_cast<char*>(&code);
  size_t code_left = sizeof code;
  ::iconv(to_unicode, nullptr, nullptr, nullptr, nullptr);
  ::iconv(to_unicode, &in_at, &in_left, &code_at, &code_left);
  if (code_left != 0) return 1;  // no whole character: a stray byte
  char* code_in = reinterpret_cast<char*>(&code);
  size_t code_bytes = sizeof code;
  char* piece_at = piece;
  size_t piece_left = PIECE_ROOM;
  ::iconv(to_cp932, nullptr, nullptr, nullptr, nullptr);
  if (::iconv(to_cp932, &code_in, &code_bytes, &piece_at, &piece_left) != static_cast<size_t>(-1))
    *piece_length = static_cast<size_t>(piece_at - piece);
  return static_cast<size_t>(in_at - in);
}

int posix_path_as_box_text(const char* path, char* out, int room) {
  if (room <= 0) return 0;
  char codeset[64];
  file_name_codeset(codeset, sizeof codeset);
  iconv_t to_unicode = ::iconv_open("UTF-32LE", codeset);
  if (to_unicode == NO_CONVERTER) to_unicode = ::iconv_open("UTF-32LE", "UTF-8");
  iconv_t to_cp932 = ::iconv_open("CP932", "UTF-32LE");

  size_t used = 0;
  const size_t capacity = static_cast<size_t>(room) - 1;  // the terminator's byte stays free
  size_t in_left = std::strlen(path);
  while (in_left > 0) {
    char piece[PIECE_ROOM];
    size_t piece_length = 0;
    size_t taken = next_character(to_unicode, to_cp932, path, in_left, piece, &piece_length);
    if (piece_length > capacity - used) break;  // never half a two-byte character
    std::memcpy(out + used, piece, piece_length);
    used += piece_length;
    path += taken;
    in_left -= taken;
  }
  out[used] = 0;
  if (to_unicode != NO_CONVERTER) ::iconv_close(to_unicode);
  if (to_cp932 != NO_CONVERTER) ::iconv_close(to_cp932);
  return static_cast<int>(used);
}
