// The qorvel executable: the shell has split the command line already, so the
// program path is the arguments joined again with single blanks.
#include <csignal>
#include <string>

#include "core/host.h"

int main(int argc, char** argv) {
  // A write that cannot be done fails as a write instead of ending the
  // process: a box printed into a pipe whose reader has gone (SIGPIPE), a
  // data file or the cleaned file grown past the file-size limit (SIGXFSZ).
  // The run goes on, and the data file's buffered cells still reach the disk
  // at its end. Set before anything is written, the start-up question included.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  std::string command_line;
  for (int i = 1; i < argc; i++) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  return host_main(command_line.c_str());
}
