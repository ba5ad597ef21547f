// Text comparisons the program makes: names, captions and modes are compared without regard
// to letter case.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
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

// The longest head of `text` that fits `maxBytes` bytes without ending inside a UTF-8
// character: every fixed-width field and limited line cuts through this, so that what is read
// back is whole text. Bytes that are not UTF-8 (an older file's Latin-1) are cut as single bytes.
inline std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  // Step back over continuation bytes (10xxxxxx) to the lead byte of the character at `end`.
  std::size_t lead = end;
  while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80 && end - lead < 3)
    --lead;
  if (lead != end) {
    const auto first = static_cast<unsigned char>(text[lead]);
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    // A lead byte whose character would run past `end` is cut with it.
    if (lead + length > end) end = lead;
  }
  return text.substr(0, end);
}

}  // namespace corvane::text
