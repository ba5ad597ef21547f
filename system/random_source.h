// The random generator of key generation: a ChaCha20 keystream under a key drawn from the
// operating system's entropy source, a fresh key for every generator. Draws are uniform over
// their range (no modulo bias) and nothing in them follows from the time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane::system {

class RandomSource {
 public:
  static constexpr std::size_t kSeedSize = 32;
  using Seed = std::array<std::uint8_t, kSeedSize>;

  // Keyed from the operating system's entropy source.
  RandomSource();
  // Tests only: a repeatable stream from a given seed. The program never calls this.
  static RandomSource FromSeedForTests(const Seed& seed);

  ~RandomSource();
  RandomSource(const RandomSource&) = delete;
  RandomSource& operator=(const RandomSource&) = delete;
  RandomSource(RandomSource&& other) noexcept;
  RandomSource& operator=(RandomSource&&) = delete;

  // A whole number chosen uniformly from a to b inclusive (a <= b).
  int Draw(int a, int b);
  std::uint32_t Next32();

 private:
  explicit RandomSource(const Seed& seed);
  void Refill();

  static constexpr std::size_t kBlockSize = 4096;
  Seed key_{};
  std::uint64_t blockCounter_ = 0;
  std::array<std::uint8_t, kBlockSize> block_{};
  std::size_t used_ = kBlockSize;
};

}  // namespace corvane::system
