// What the evaluator and the expression compiler share: the operators'
// arithmetic, the reading of the token sequence and the in-place reduction.
// Both run the same reading and the same reduction, the evaluator on values
// and the compiler on register numbers, so that the compiled form follows the
// evaluator's control flow exactly. The reduction's path depends only on the
// token kinds, never on the values: the policy's apply is the one place where
// values meet.
#pragma once

#include <cstdint>

#include "commands/expr.h"
#include "core/arith.h"

// The value of one operator of an expression on a and b, in the language's
// arithmetic; in an expression a zero divisor gives 0.
inline int32_t apply_token_operator(int32_t kind, int32_t a, int32_t b) {
  switch (kind) {
    case TOKEN_PRODUCT: return wrap_mul(a, b);
    case TOKEN_QUOTIENT: return b == 0 ? 0 : wrap_div(a, b);
    case TOKEN_REMAINDER: return b == 0 ? 0 : wrap_rem(a, b);
    case TOKEN_SUM: return wrap_add(a, b);
    case TOKEN_DIFFERENCE: return wrap_sub(a, b);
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

namespace expr_detail {

constexpr int32_t READ_FAILED = -1;

// Reads the tokens of text into slots 0..n-1 and the end token into slot n;
// returns n (0..MAX_TOKENS), or READ_FAILED at the first byte that begins no
// token: a lone '=', '!', '&' or '|', or an operand that read_operand refuses.
// read_operand(t, &value, &width) reads the operand at t (t[0] is neither
// zero nor blank) and gives the slot's value and the bytes it took (>= 1).
// Only slots 0..n are written, and the reduction reads none behind slot n:
// its moves copy slots only downward and stop at the first end token, so slot
// n keeps its end token for good, and the one scan that steps over an end
// token (behind a vanished group) stops at a later one, at slot n at the latest.
template <class ReadOperand>
int32_t read_tokens(const char* text, ExprToken* slots, ReadOperand& read_operand) {
  int32_t n = 0;
  int32_t i = 0;
  while (n < MAX_TOKENS) {
    char c = text[i];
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
      // Before the first token a sign begins an operand instead.
      case '+':
        if (n > 0) kind = TOKEN_SUM;
        break;
      case '-':
        if (n > 0) kind = TOKEN_DIFFERENCE;
        break;
      case '<':
      case '>':
        if (text[i + 1] == '=') {
          kind = c == '<' ? TOKEN_LESS_EQUAL : TOKEN_GREATER_EQUAL;
          width = 2;
        } else {
          kind = c == '<' ? TOKEN_LESS : TOKEN_GREATER;
        }
        break;
      case '=':
      case '!':
        if (text[i + 1] != '=') return READ_FAILED;
        kind = c == '=' ? TOKEN_EQUAL : TOKEN_NOT_EQUAL;
        width = 2;
        break;
      case '&':
      case '|':
        if (text[i + 1] != c) return READ_FAILED;
        kind = c == '&' ? TOKEN_AND : TOKEN_OR;
        width = 2;
        break;
      default: break;
    }
    int32_t value = 0;
    if (kind < 0) {
      if (!read_operand(text + i, &value, &width)) return READ_FAILED;
      kind = TOKEN_VALUE;
    }
    slots[n].kind = kind;
    slots[n].value = value;
    i += width;
    n++;
  }
  slots[n].kind = TOKEN_END;
  slots[n].value = 0;
  return n;
}

// Removes width slots (1 or 2) at slot, moving what follows down through the
// first end token. The slots behind the copied end token keep what they held.
inline void remove_slots(ExprToken* slots, int32_t slot, int32_t width) {
  for (int32_t k = slot; k + width < TOKEN_SLOTS; k++) {
    slots[k] = slots[k + width];
    if (slots[k].kind == TOKEN_END) return;
  }
}

// Reduces slots from start on and returns the value of slot start.
// apply(kind, a, b) gives the value an operator stores into its left slot; a
// value of 0 stands for "nothing" (a cleared slot, the right side of a
// trailing operator), so a policy over registers keeps register 0 at 0.
template <class Apply>
int32_t reduce_slots(ExprToken* slots, int32_t start, Apply& apply) {
  for (int level = 6; level >= 1; level--) {
    int32_t j = start;
    while (j <= MAX_TOKENS - 1) {
      int32_t kind = slots[j].kind;
      if (kind == TOKEN_END) {
        if (j == start + 1) return slots[start].value;
        break;
      }
      if (kind == TOKEN_VALUE || TOKEN_PRECEDENCE[kind] < level) {
        j++;
      } else if (kind == TOKEN_OPEN) {
        remove_slots(slots, j, 1);
        reduce_slots(slots, j, apply);
        // Goes on behind the group's value, even when the group's tokens all
        // vanished and slot j now holds an end token: then what lies behind
        // that end token is read as tokens.
        j++;
      } else if (kind == TOKEN_CLOSE) {
        if (j == start + 1) {
          remove_slots(slots, j, 1);
          return slots[start].value;
        }
        break;
      } else {
        // An operator takes the values of its neighbour slots, whatever their
        // kinds. Before the end token it acts on 0 and only the operator
        // goes; in slot 0 it has no left side and computes nothing.
        bool is_at_end = slots[j + 1].kind == TOKEN_END;
        if (j > 0) {
          int32_t b = is_at_end ? 0 : slots[j + 1].value;
          slots[j - 1].value = apply(kind, slots[j - 1].value, b);
        }
        remove_slots(slots, j, is_at_end ? 1 : 2);
      }
    }
  }
  return slots[start].value;
}

}  // namespace expr_detail
