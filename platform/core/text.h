// Text comparisons the program makes: names, captions and modes are compared without regard
// to letter case, one rule for every one of them, whatever their alphabet.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/uchar.h>

#include "platform/core/utf8.h"

namespace corvane::core {

namespace detail {

// The next character of `text` from `i` as a code point. Bytes that do not begin a whole,
// well-formed UTF-8 character (an older file's Latin-1) stand for themselves, one each.
inline char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0x80 ? 1 : CharLength(text.substr(i));
  if (length <= 1) {
    ++i;
    return lead;
  }
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += length;
  return cp;
}

// The case-blind form of one code point by Unicode's simple case folding, so that every
// form of a letter meets its capital: final sigma and sigma, long s and s, the Kelvin sign and
// k. ASCII by hand so that plain names cost no lookup.
inline char32_t Fold(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

// -1, 0 or 1 as the two texts compare letter by letter without regard to case.
inline int CompareFolded(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = Fold(NextCodePoint(a, i));
    const char32_t y = Fold(NextCodePoint(b, j));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace detail

// Whether two names are one name without regard to case: "Äpfel" and "äPFEL" are one, as
// "Jw01" and "JW01" are.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  return detail::CompareFolded(a, b) == 0;
}

// The order of the program's sorted lists: without regard to case, names that differ only in
// case ordered by their bytes so that the order is total.
inline bool LessNoCase(std::string_view a, std::string_view b) {
  const int folded = detail::CompareFolded(a, b);
  if (folded != 0) return folded < 0;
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

}  // namespace corvane::core
