// UTF-8 as the program meets it in names and texts: a character is taken whole when it is
// well formed, and a byte that begins no such character (an older file's Latin-1) stands for
// itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane::core {

// Length of the valid UTF-8 character at the start of `s` (1 to 4), 0 when there is none
// (a stray byte, an overlong form, a surrogate, a value beyond U+10FFFF, a cut-off end).
inline std::size_t CharLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  const std::size_t length = b0 < 0x80             ? 1
                             : (b0 & 0xE0) == 0xC0 ? 2
                             : (b0 & 0xF0) == 0xE0 ? 3
                             : (b0 & 0xF8) == 0xF0 ? 4
                                                   : 0;
  if (length == 0 || length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
  const auto b1 = length > 1 ? static_cast<unsigned char>(s[1]) : 0;
  if (length == 2 && b0 < 0xC2) return 0;  // overlong
  if (length == 3 && ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0))) return 0;
  if (length == 4 && ((b0 == 0xF0 && b1 < 0x90) || b0 > 0xF4 || (b0 == 0xF4 && b1 >= 0x90)))
    return 0;
  return length;
}

inline bool IsValid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // Runs of ASCII, the bulk of most texts, eight bytes at a time.
    while (i + 8 <= text.size()) {
      std::uint64_t eight;
      std::memcpy(&eight, text.data() + i, 8);
      if (eight & 0x8080808080808080u) break;
      i += 8;
    }
    if (i == text.size()) break;
    const std::size_t n = CharLength(text.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// How many characters a text holds: whole UTF-8 characters count one each, and so does every
// byte that begins none (a Latin-1 letter is one character too).
inline std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count)
    i += std::max<std::size_t>(CharLength(text.substr(i)), 1);
  return count;
}

// The head of a text that holds at most `chars` characters, counted as CharCount counts them.
inline std::string_view HeadChars(std::string_view text, std::size_t chars) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < chars; ++count)
    i += std::max<std::size_t>(CharLength(text.substr(i)), 1);
  return text.substr(0, i);
}

}  // namespace corvane::core
