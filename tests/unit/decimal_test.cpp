// Integers as decimal text: the same bytes as "%d".
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "commands/decimal.h"

TEST(DecimalTest, SameBytesAsPrintf) {
  // Edge values: each digit-count boundary with both signs, and INT32_MIN, whose magnitude no
  // positive int32_t can hold.
  const int32_t values[] = {0,          1,          -1,         9,          10,
                            -10,        99,         100,        12345,      -12345,
                            999999999,  1000000000, -999999999, -1000000000, INT32_MAX,
                            INT32_MAX - 1, INT32_MIN, INT32_MIN + 1, 1073741824, -7};
  for (int32_t value : values) {
    char expected[32];
    int expected_length = std::snprintf(expected, sizeof expected, "%d", value);
    char text[DECIMAL_ROOM + 4];
    // Filling with 'z' lets the last check see any byte written at DECIMAL_ROOM.
    std::memset(text, 'z', sizeof text);
    // The returned length must equal snprintf's count, and STREQ also needs the terminator
    // written.
    EXPECT_EQ(format_decimal(value, text), expected_length) << value;
    EXPECT_STREQ(text, expected);
    EXPECT_EQ(text[DECIMAL_ROOM], 'z') << value;  // nothing written past the room
  }
}
