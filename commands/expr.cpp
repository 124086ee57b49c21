// The expression evaluator: tokens read into g_tokens, then reduced in place.
#include "commands/expr.h"

#include <cstring>

#include "core/messages.h"
#include "core/operands.h"

const int8_t TOKEN_PRECEDENCE[TOKEN_KIND_COUNT] = {0, 6, 6, 5, 5, 5, 4, 4, 3, 3, 3, 3, 2, 2, 1, 1, 0};
ExprToken g_tokens[TOKEN_SLOTS];

namespace {

// Removes width slots (1 or 2) at slot, moving what follows down through the
// end token. The slots behind the copied end token keep what they held.
void remove_slots(int32_t slot, int32_t width) {
  for (int32_t k = slot; k + width < TOKEN_SLOTS; k++) {
    g_tokens[k] = g_tokens[k + width];
    if (g_tokens[k].kind == TOKEN_END) return;
  }
}

// Wrapping and division without the undefined cases of signed arithmetic:
// sums and products in unsigned arithmetic, and -2147483648 / -1 gives the
// wrapped quotient -2147483648 with the remainder 0.
int32_t apply(int32_t kind, int32_t a, int32_t b) {
  uint32_t ua = static_cast<uint32_t>(a);
  uint32_t ub = static_cast<uint32_t>(b);
  switch (kind) {
    case TOKEN_PRODUCT: return static_cast<int32_t>(ua * ub);
    case TOKEN_QUOTIENT:
      if (b == 0) return 0;
      if (b == -1) return static_cast<int32_t>(0u - ua);
      return a / b;
    case TOKEN_REMAINDER:
      if (b == 0 || b == -1) return 0;
      return a % b;
    case TOKEN_SUM: return static_cast<int32_t>(ua + ub);
    case TOKEN_DIFFERENCE: return static_cast<int32_t>(ua - ub);
    case TOKEN_LESS: return a < b;
    case TOKEN_GREATER: return a > b;
    case TOKEN_LESS_EQUAL: return a <= b;
    case TOKEN_GREATER_EQUAL: return a >= b;
    case TOKEN_EQUAL: return a == b;
    case TOKEN_NOT_EQUAL: return a != b;
    case TOKEN_AND: return a != 0 && b != 0;
    case TOKEN_OR: return a != 0 || b != 0;
    default: return 0;
  }
}

// The operator in slot j (0..255) takes the values of its neighbour slots,
// whatever their kinds. Before the end token it acts on 0 and only the
// operator goes; in slot 0 it has no left side and computes nothing.
void operator_step(int32_t j) {
  bool at_end = g_tokens[j + 1].kind == TOKEN_END;
  if (j > 0) {
    int32_t b = at_end ? 0 : g_tokens[j + 1].value;
    g_tokens[j - 1].value = apply(g_tokens[j].kind, g_tokens[j - 1].value, b);
  }
  remove_slots(j, at_end ? 1 : 2);
}

// Two-byte operators: the byte after first that completes it, and its kind.
int32_t paired_kind(char first, char second) {
  switch (first) {
    case '=': return second == '=' ? TOKEN_EQUAL : -1;
    case '!': return second == '=' ? TOKEN_NOT_EQUAL : -1;
    case '&': return second == '&' ? TOKEN_AND : -1;
    case '|': return second == '|' ? TOKEN_OR : -1;
    default: return -1;
  }
}

}  // namespace

int32_t reduce_tokens(int32_t start) {
  for (int level = 6; level >= 1; level--) {
    int32_t j = start;
    while (j <= MAX_TOKENS - 1) {
      int32_t kind = g_tokens[j].kind;
      if (kind == TOKEN_END) {
        if (j == start + 1) return g_tokens[start].value;
        break;
      }
      if (kind == TOKEN_VALUE || TOKEN_PRECEDENCE[kind] < level) {
        j++;
      } else if (kind == TOKEN_OPEN) {
        remove_slots(j, 1);
        reduce_tokens(j);
        // Goes on behind the group's value, even when the group's tokens all
        // vanished and slot j now holds an end token: then what lies behind
        // that end token is read as tokens.
        j++;
      } else if (kind == TOKEN_CLOSE) {
        if (j == start + 1) {
          remove_slots(j, 1);
          return g_tokens[start].value;
        }
        break;
      } else {
        operator_step(j);
      }
    }
  }
  return g_tokens[start].value;
}

int32_t eval_expression(InterpState* state, const char* expression) {
  std::memset(g_tokens, 0, sizeof g_tokens);
  int32_t n = 0;
  int32_t i = 0;
  while (n < MAX_TOKENS) {
    char c = expression[i];
    if (c == 0) break;
    if (c == ' ') {
      i++;
      continue;
    }
    int32_t kind = -1;
    int32_t width = 1;
    switch (c) {
      case '(': kind = TOKEN_OPEN; break;
      case ')': kind = TOKEN_CLOSE; break;
      case '*': kind = TOKEN_PRODUCT; break;
      case '/': kind = TOKEN_QUOTIENT; break;
      case '%': kind = TOKEN_REMAINDER; break;
      case '+':
        if (n > 0) kind = TOKEN_SUM;
        break;
      case '-':
        if (n > 0) kind = TOKEN_DIFFERENCE;
        break;
      case '<':
      case '>':
        if (expression[i + 1] == '=') {
          kind = c == '<' ? TOKEN_LESS_EQUAL : TOKEN_GREATER_EQUAL;
          width = 2;
        } else {
          kind = c == '<' ? TOKEN_LESS : TOKEN_GREATER;
        }
        break;
      case '=':
      case '!':
      case '&':
      case '|':
        kind = paired_kind(c, expression[i + 1]);
        if (kind < 0) {
          report_syntax_error(state, state->pos - 4);
          return 0;
        }
        width = 2;
        break;
      default: break;
    }
    if (kind >= 0) {
      g_tokens[n].kind = kind;
    } else {
      Operand operand;
      int32_t consumed = 0;
      if (!parse_operand_in(state, expression + i, &operand, &consumed)) {
        report_syntax_error(state, state->pos - 4);
        return 0;
      }
      g_tokens[n].kind = TOKEN_VALUE;
      g_tokens[n].value = operand.value;
      width = consumed;
    }
    i += width;
    n++;
  }
  g_tokens[n].kind = TOKEN_END;
  g_tokens[n].value = 0;
  return reduce_tokens(0);
}

// Nothing is compiled yet: every expression goes through the evaluator.
int32_t compile_expression(const char* /*expression*/) { return NO_COMPILED_EXPRESSION; }

bool run_compiled_expression(const InterpState* /*state*/, int32_t /*id*/, int32_t* value) {
  *value = 0;
  return false;
}

void forget_compiled_expressions() {}
