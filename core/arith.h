// The language's arithmetic: every value is a signed 32-bit integer, and sums,
// differences and products wrap (done in unsigned arithmetic, where wrapping
// is defined). A quotient truncates toward zero. The rules for the two
// divisors that plain C++ division cannot take are stated here once:
// -2147483648 / -1, the one quotient beyond 32 bits, wraps to -2147483648
// with the remainder 0; what a zero divisor does depends on where it stands,
// and the two places say so below (a statement keeps its target, an
// expression gives 0).
#pragma once

#include <cstdint>

inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t wrap_neg(int32_t a) { return wrap_sub(0, a); }

// a / b and a % b for every b but 0.
inline int32_t wrap_div(int32_t a, int32_t b) { return b == -1 ? wrap_neg(a) : a / b; }
inline int32_t wrap_rem(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }

// The eight operators of a statement, as F(args..., name, byte): the engine
// has an op of each family per operator, and a compiled expression a store
// step per operator, both in this order.
#define FOR_EACH_OPERATOR(F, ...)                               \
  F(__VA_ARGS__, SET, '=') F(__VA_ARGS__, ADD, '+')             \
  F(__VA_ARGS__, SUB, '-') F(__VA_ARGS__, MUL, '*')             \
  F(__VA_ARGS__, DIV, '/') F(__VA_ARGS__, MOD, '%')             \
  F(__VA_ARGS__, LESS, '<') F(__VA_ARGS__, MORE, '>')

// The operator bytes in that order.
#define OPERATOR_BYTE(unused, name, byte) byte,
constexpr char OPERATOR_BYTES[] = {FOR_EACH_OPERATOR(OPERATOR_BYTE, _) 0};
#undef OPERATOR_BYTE

// What the operator o ('%', '*', '+', '-', '/', '<', '=' or '>') of a
// statement stores into its target cell, from the cell's present value and
// the source value v. Division and remainder by 0 leave the cell as it was.
// The step and the engine both store through this.
inline __attribute__((always_inline)) void apply_cell_operator(char o, int32_t* cell, int32_t v) {
  switch (o) {
    case '=': *cell = v; break;
    case '+': *cell = wrap_add(*cell, v); break;
    case '-': *cell = wrap_sub(*cell, v); break;
    case '*': *cell = wrap_mul(*cell, v); break;
    case '/':
      if (v != 0) *cell = wrap_div(*cell, v);
      break;
    case '%':
      if (v != 0) *cell = wrap_rem(*cell, v);
      break;
    case '<': *cell = *cell < v ? 1 : 0; break;
    default: *cell = *cell > v ? 1 : 0; break;
  }
}
