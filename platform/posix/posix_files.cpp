#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

int posix_create_file(const char* path, int disposition) {
  // Without waiting: a named pipe of that name with no reader fails the
  // open (as an unwritable file does) instead of blocking it for ever.
  int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
  flags |= (disposition == OPEN_CREATE_NEW) ? (O_CREAT | O_EXCL) : O_TRUNC;
  return ::open(path, flags, 0644);
}

int64_t posix_write_file(int handle, const void* data, int64_t size) {
  const char* in = static_cast<const char*>(data);
  int64_t done = 0;
  while (done < size) {
    ssize_t n = ::write(handle, in + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0 ? done : -1;
    done += n;
  }
  return done;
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
