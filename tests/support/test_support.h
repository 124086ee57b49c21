// Shared fixture of the unit tests: a fresh fake platform, a temporary folder
// that is the current directory (and the system's own folder) for the test,
// a fresh state with every command installed, and the run state reset before
// and after each test. Every program put into the state starts with nothing
// decoded by the engine.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/fake/fake_platform.h"

class QorvelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes bytes to a file under the temporary folder (folders made as needed).
  void write_file(const std::string& relative, const std::string& bytes);
  std::string read_file(const std::string& relative) const;
  bool file_exists(const std::string& relative) const;

  // Loads source as the program "prog.txt" and runs it to its end; returns
  // the message boxes shown. The state stays for inspection.
  std::vector<std::string> run(const std::string& source);
  // Loads source without running it; returns what load_program returned.
  int32_t load(const std::string& source);
  // Points the state at text as the cleaned program, without a file.
  void set_program(const std::string& text);

  int32_t var(char letter, int index = 0) const {
    return state->mem[(letter - 'a') * 1000 + index];
  }
  void set_var(char letter, int index, int32_t value) {
    state->mem[(letter - 'a') * 1000 + index] = value;
  }

  std::string dir;          // the temporary folder, with a trailing '/'
  std::string old_cwd;
  InterpState* state = nullptr;
};

// Files of this process can grow to `bytes` at most while it lives: a write
// past that fails with "File too large" (SIGXFSZ ignored), as on a full disk,
// instead of ending the process. Both are put back when it goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit saved_;
  void (*old_handler_)(int);
};
