// Integers as decimal text, the bytes that "%d" gives, without the cost of a
// formatted print: the commands that draw or insert a number do it per
// statement.
#pragma once

#include <cstdint>

constexpr int32_t DECIMAL_ROOM = 12;  // '-', ten digits and the zero byte

// Writes value into out (DECIMAL_ROOM bytes of room) with its zero byte;
// returns the length, 1 to 11. -2147483648 is written whole: the magnitude is
// taken in unsigned arithmetic.
inline int32_t format_decimal(int32_t value, char* out) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char reversed[10];
  int32_t digits = 0;
  do {
    reversed[digits++] = static_cast<char>('0' + magnitude % 10u);
    magnitude /= 10u;
  } while (magnitude != 0);
  int32_t length = 0;
  if (value < 0) out[length++] = '-';
  while (digits > 0) out[length++] = reversed[--digits];
  out[length] = 0;
  return length;
}
