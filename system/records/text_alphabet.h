// The text alphabet in its one fixed order: the printable characters from the blank to the
// tilde less the underscore and the backquote, in ASCII order, then the carriage return.
// Key generation and every cipher engine share this order; a key set or a file made with
// another order cannot be read with this one, so it never changes.
#pragma once

#include <array>
#include <cstdint>

namespace corvane::records {

inline constexpr std::array<std::uint8_t, 94> kTextAlphabet = [] {
  std::array<std::uint8_t, 94> a{};
  int n = 0;
  for (int c = ' '; c <= '~'; ++c) {
    if (c == '_' || c == '`') continue;
    a[n++] = static_cast<std::uint8_t>(c);
  }
  a[n++] = '\r';
  return a;
}();

// True for the 94 symbols of the text alphabet.
constexpr bool InTextAlphabet(std::uint8_t c) {
  return c == '\r' || (c >= ' ' && c <= '~' && c != '_' && c != '`');
}

}  // namespace corvane::records
