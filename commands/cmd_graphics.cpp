// Command letter G: not yet built; answers as a letter without a command.
#include "commands/commands.h"
#include "core/messages.h"

int32_t cmd_graphics(InterpState* state, const char* args) { return cmd_unknown(state, args); }
