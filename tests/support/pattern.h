#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::test {

// Bytes that never repeat one value for long, so no stretch of them looks like a filler and
// files made from different seeds differ.
inline std::vector<std::uint8_t> Pattern(std::size_t size, int seed) {
  std::vector<std::uint8_t> b(size);
  for (std::size_t i = 0; i < size; ++i)
    b[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 13) % 251);
  return b;
}

}  // namespace corvane::test
