#include "platform/core/text.h"

#include <gtest/gtest.h>

namespace corvane::text {
namespace {

TEST(CutUtf8, NeverEndsInsideACharacter) {
  const std::string e = "\xC3\xA9";            // é, 2 bytes
  const std::string euro = "\xE2\x82\xAC";     // €, 3 bytes
  const std::string clef = "\xF0\x9D\x84\x9E"; // 𝄞, 4 bytes
  struct Case {
    std::string text;
    std::size_t max;
    std::string want;
  } cases[] = {
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {"", 0, ""},
      {"ab" + e, 3, "ab"},
      {"ab" + e, 4, "ab" + e},
      {e + e + e, 5, e + e},
      {"a" + euro, 2, "a"},
      {"a" + euro, 3, "a"},
      {"a" + euro, 4, "a" + euro},
      {clef + "x", 3, ""},
      {clef + "x", 4, clef},
      {"latin\xE9\xE9", 6, "latin\xE9"},  // not UTF-8: cut as single bytes
  };
  for (const auto& c : cases)
    EXPECT_EQ(CutUtf8(c.text, c.max), c.want) << c.text << " / " << c.max;
}

}  // namespace
}  // namespace corvane::text
