// Breaking a box's long lines, with a width measure of our own: one unit per
// one-byte character and two per longer UTF-8 sequence, as fixed fonts give
// Latin and Japanese characters.
#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/sdl_internal.h"

namespace {

int cell_width(const char* text, int length, void* calls) {
  ++*static_cast<int*>(calls);
  int width = 0;
  for (int i = 0; i < length; i++) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) width += 1;
    else if ((byte & 0xC0) == 0xC0) width += 2;  // a lead byte; its continuations add nothing
  }
  return width;
}

std::string wrap(const std::string& text, int max_width, int room = 256) {
  std::string out(static_cast<size_t>(room), '#');
  int calls = 0;
  int length = sdl_wrap_box_text(text.c_str(), out.data(), room, max_width, cell_width, &calls);
  EXPECT_EQ(out[static_cast<size_t>(length)], '\0');
  return out.substr(0, static_cast<size_t>(length));
}

TEST(SdlBoxWrap, BreaksLongLinesAtBlanksOrBetweenCharacters) {
  const struct {
    const char* text;
    int max_width;
    const char* wrapped;
  } cases[] = {
      {"fits as it is", 13, "fits as it is"},
      {"", 5, ""},
      // At the last blank within reach, or the blank just past it.
      {"one two three four", 9, "one two\nthree\nfour"},
      {"abcd efgh", 4, "abcd\nefgh"},
      // No blank within reach: between characters, even where a blank
      // follows later on the line.
      {"abcdefgh", 3, "abc\ndef\ngh"},
      {"abcdefgh ij", 5, "abcde\nfgh\nij"},
      // A blank at the line's start is no place to break.
      {" abcdef", 3, " ab\ncde\nf"},
      // Its own line breaks stay; each line is measured by itself.
      {"ab\ncdefg\n\nhi", 3, "ab\ncde\nfg\n\nhi"},
      {"abc\n", 3, "abc\n"},
      // Two-byte characters (two units each) are never split.
      {"日本語です", 5, "日本\n語で\nす"},
      {"aあいう", 4, "aあ\nいう"},
      {"漢字 かな", 5, "漢字\nかな"},
      // A character wider than the line stands alone.
      {"日本", 1, "日\n本"},
      {"ab", 0, "a\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " within " + std::to_string(c.max_width));
    EXPECT_EQ(wrap(c.text, c.max_width), c.wrapped);
  }
}

TEST(SdlBoxWrap, ATextLongerThanTheRoomIsCutBeforeACharacter) {
  // 7 bytes of room hold "ab\n" and 3 bytes more: one 3-byte character.
  EXPECT_EQ(wrap("ab日本", 2, 7), "ab\n日");
  EXPECT_EQ(wrap("ab日本", 2, 6), "ab\n");
  EXPECT_EQ(wrap("abcdef", 100, 4), "abc");
  EXPECT_EQ(wrap("abc", 100, 1), "");
}

TEST(SdlBoxWrap, MeasuresAShortLineOnce) {
  // The common box: each line fits and is measured by itself, once.
  int calls = 0;
  char out[64];
  sdl_wrap_box_text("Error(pos=0): Z;\nsecond", out, sizeof out, 100, cell_width, &calls);
  EXPECT_EQ(calls, 2);
}

}  // namespace
