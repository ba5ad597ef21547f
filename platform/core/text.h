// Text comparisons the program makes: names, captions and modes are compared without regard
// to letter case.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace corvane::text {

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace corvane::text
