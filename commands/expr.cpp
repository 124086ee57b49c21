// The expression evaluator: tokens read into g_tokens, then reduced in place.
#include "commands/expr.h"

#include "commands/expr_reduce.h"
#include "core/messages.h"
#include "core/operands.h"

const int8_t TOKEN_PRECEDENCE[TOKEN_KIND_COUNT] = {0, 6, 6, 5, 5, 5, 4, 4, 3, 3, 3, 3, 2, 2, 1, 1, 0};
ExprToken g_tokens[TOKEN_SLOTS];

namespace {

// Reads each operand's value as it is met, with the parser of the commands,
// which reports within the rest of the expression text.
struct ReadValue {
  InterpState* state;
  bool operator()(const char* t, int32_t* value, int32_t* width) {
    Operand operand;
    if (!parse_operand_in(state, t, &operand, width)) return false;
    *value = operand.value;
    return true;
  }
};

struct ApplyValue {
  int32_t operator()(int32_t kind, int32_t a, int32_t b) const { return apply_token_operator(kind, a, b); }
};

}  // namespace

int32_t reduce_tokens(int32_t start) {
  ApplyValue apply;
  return expr_detail::reduce_slots(g_tokens, start, apply);
}

int32_t eval_expression(InterpState* state, const char* expression) {
  ReadValue read{state};
  if (expr_detail::read_tokens(expression, g_tokens, read) == expr_detail::READ_FAILED) {
    report_syntax_error(state, state->pos - 4);
    return 0;
  }
  return reduce_tokens(0);
}
