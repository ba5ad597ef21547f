#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::core {
namespace {

TEST(CutUtf8, NeverEndsInsideACharacter) {
  const std::string e = "\xC3\xA9";             // é, 2 bytes
  const std::string euro = "\xE2\x82\xAC";      // €, 3 bytes
  const std::string clef = "\xF0\x9D\x84\x9E";  // 𝄞, 4 bytes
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
  for (const auto& c : cases) EXPECT_EQ(CutUtf8(c.text, c.max), c.want) << c.text << " / " << c.max;
}

// One case-blind rule for every name: letters of any alphabet fold, bytes that are not UTF-8
// (an older file's Latin-1) fold as Latin-1 letters, and nothing else is taken as equal.
TEST(EqualNoCase, FoldsEveryAlphabetAlike) {
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"Jw01", "JW01", true},
      {"\xC3\x84pfel", "\xC3\xA4PFEL", true},  // Äpfel, äPFEL
      {"\xC3\x89"
       "COLE",
       "\xC3\xA9"
       "cole",
       true},                                                          // ÉCOLE, école
      {"\xCE\x94\xCE\x95\xCE\x9B", "\xCE\xB4\xCE\xB5\xCE\xBB", true},  // ΔΕΛ, δελ
      {"\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\xBC\xD0\x98\xD0\xA0", true},  // Мир, мИР
      {"\xC4pfel", "\xE4PFEL", true},                                  // Latin-1 Äpfel, äPFEL
      // Unicode's folding, not a lower-case table: final sigma, long s, the Kelvin sign.
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", true},  // ΟΔΟΣ, οδος
      {"\xCF\x83", "\xCF\x82", true},                                                  // σ, ς
      {"\xC5\xBF"
       "and",
       "SAND", true},  // ſand
      {"\xE2\x84\xAA"
       "ey",
       "key", true},             // Kelvin sign
      {"\xC4\xB1", "I", false},  // dotless ı is not I
      {"variriv98", "VARIRIV98", true},
      {"", "", true},
      {"apfel", "\xC3\xA4pfel", false},  // a is not ä
      {"Stra\xC3\x9F"
       "e",
       "STRASSE", false},  // no letter becomes two
      {"abc", "abcd", false},
      {"abc", "abd", false},
      {"\xC3\xA4", "\xC3", false},  // a cut character is a byte
      {"_", "\x7F", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualNoCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(LessNoCase, SortsByFoldedLettersThenBytes) {
  std::vector<std::string> names = {"b", "\xC3\xA4pfel", "Zebra", "\xC3\x84pfel", "apfel",
                                    "B", "\xC3\xA4PFEL", "ab"};
  std::sort(names.begin(), names.end(),
            [](const std::string& x, const std::string& y) { return LessNoCase(x, y); });
  const std::vector<std::string> want = {
      "ab", "apfel", "B", "b", "Zebra", "\xC3\x84pfel", "\xC3\xA4PFEL", "\xC3\xA4pfel"};
  EXPECT_EQ(names, want);
  // Names that are one without regard to case are neither less than the other only when
  // their bytes are the same: the order stays total.
  EXPECT_TRUE(LessNoCase("\xC3\x84pfel", "\xC3\xA4pfel"));
  EXPECT_FALSE(LessNoCase("\xC3\xA4pfel", "\xC3\x84pfel"));
  EXPECT_FALSE(LessNoCase("x", "x"));
}

}  // namespace
}  // namespace corvane::core
