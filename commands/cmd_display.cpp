// Command letter D: shows an operand's value, or else the argument text
// itself. The text comes from the program and is never used as a format.
#include "commands/commands.h"
#include "core/messages.h"
#include "core/operands.h"

int32_t cmd_display(InterpState* state, const char* args) {
  Operand operand;
  int32_t consumed = 0;
  if (parse_operand_in(state, args, &operand, &consumed)) {
    show_message("%d", operand.value);
  } else {
    show_message("%s", args);
  }
  return 0;
}
