// UTF-8 as the editor and the message run meet it: a text is shown and counted by characters
// when it is valid UTF-8 and by bytes (Latin-1) otherwise.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvane::utf8 {

// Length of the valid UTF-8 character at the start of `s` (1 to 4), 0 when there is none
// (a stray byte, an overlong form, a surrogate, a value beyond U+10FFFF, a cut-off end).
std::size_t CharLength(std::string_view s);

bool IsValid(std::string_view text);

}  // namespace corvane::utf8
