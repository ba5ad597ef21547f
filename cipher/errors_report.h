// The "Errors Detected" report of a Text-mode encryption: the characters that Text mode
// cannot carry, each with its count, in order of first occurrence. Files and messages alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::cipher {

struct RejectedCharacter {
  std::uint8_t byte;  // the character, or the first byte of a character of several bytes
  std::int64_t count;
};

// The box's text; its caption is "Errors Detected".
std::string ErrorsDetectedText(const std::vector<RejectedCharacter>& errors);

}  // namespace corvane::cipher
