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

// The order of the program's sorted lists: without regard to case, names that differ only in
// case ordered by their bytes so that the order is total.
inline bool LessNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i]));
    int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace corvane::text
