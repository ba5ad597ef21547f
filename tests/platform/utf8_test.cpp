// Whether a text is valid UTF-8 decides how the editor shows it and how the message run counts
// the characters it drops; long runs of ASCII are passed over in blocks, so the cases put the
// first non-ASCII byte on every side of a block's edge.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/utf8.h"

namespace corvane {
namespace {

TEST(Utf8Test, ValidityWhereverTheFirstNonAsciiByteStands) {
  const struct {
    std::string tail;  // follows an ASCII run of every length from 0 to 17
    bool valid;
  } cases[] = {
      {"", true},
      {"\xc2\xbc", true},
      {"\xe2\x82\xac tail", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xff", false},
      {"\xbc", false},                 // a continuation byte alone
      {"\xc2", false},                 // cut off at the end
      {"\xe2\x82", false},             // cut off at the end
      {"\xc0\xaf", false},             // overlong
      {"\xed\xa0\x80", false},         // a surrogate
      {"\xf4\x90\x80\x80", false},     // beyond U+10FFFF
      {"\xc2\xbc plain \xe9", false},  // a Latin-1 byte after a valid character
      {"\xc2\xbc plain text again, long enough \xc3\xa9", true},
  };
  for (const auto& c : cases) {
    for (std::size_t ascii = 0; ascii <= 17; ++ascii) {
      const std::string text = std::string(ascii, 'a') + c.tail;
      EXPECT_EQ(core::IsValid(text), c.valid) << ascii << " ASCII bytes, then " << c.tail;
    }
  }
}

TEST(Utf8Test, CharactersCountedWholeAndLatin1BytesOneEach) {
  const struct {
    std::string text;
    std::size_t characters;
    std::size_t headOf2;  // bytes in the head of two characters
  } cases[] = {
      {"C:\\data\\plain.txt", 17, 2},
      {"\xd0\x96\xd0\x96\xd0\x96", 3, 4},
      {"\xe6\x97\xa5"
       "a",
       2, 4},
      {"caf\xe9", 4, 2},
      {"\xe9\xe9\xe9", 3, 2},
      {"\xc3", 1, 1},  // a lead byte cut off: one byte, one character
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::CharCount(c.text), c.characters) << c.text;
    EXPECT_EQ(core::HeadChars(c.text, 2).size(), c.headOf2) << c.text;
  }
}

}  // namespace
}  // namespace corvane
