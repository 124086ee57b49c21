// The qorvel executable: the shell has split the command line already, so the
// program path is the arguments joined again with single blanks.
#include <string>

#include "core/host.h"

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; i++) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  return host_main(command_line.c_str());
}
