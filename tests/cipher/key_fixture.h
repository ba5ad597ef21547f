// Key sets for the cipher tests, made from a seed by a small generator of their own, so that
// a seed always gives the same key set on every machine. The golden encrypted files were made
// from MakeKeySet's key sets: changing the generator or MakeKeySet changes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/wheel_engine.h"
#include "system/records/key_records.h"
#include "tests/cipher/reference_cipher.h"

namespace corvane::cipher_test {

// SplitMix64: a fixed, portable sequence for a seed.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // A whole number from lo to hi, both included.
  int Uniform(int lo, int hi);
  std::vector<std::uint8_t> Bytes(std::size_t count);

 private:
  std::uint64_t state_;
};

struct KeySet {
  std::string name = "Gd01";
  std::vector<std::uint8_t> textWheels;    // 20 wheels of 94 bytes, the .txt file
  std::vector<std::uint8_t> binaryWheels;  // 20 wheels of 256 bytes, the .bin file
  std::vector<records::SchemeRecord> schemes;
  std::vector<records::ParameterRecord> textParameters;
  std::vector<records::ParameterRecord> binaryParameters;

  // Writes k1.dat, the wheel files, k2.dat, k3.txt and k3.bin into the system folder of the
  // current drive C.
  void Write() const;
};

// Writes a whole test file (no flush to the disk: tests need no durability).
void WriteOrThrow(std::string_view path, const std::vector<std::uint8_t>& bytes);

// Whatever a folder holds, by name.
std::vector<std::string> Names(std::string_view folder);

// A key set like those Create System makes: permutation wheels, WheelCount 20, PassCount 1,
// start offsets 0 to 80, triggers 1 to 10, keys 1 to 10 (or all 0 when `keys` is false).
KeySet MakeKeySet(std::uint64_t seed, int schemes = 2, int parameters = 2, bool keys = true);

// Fills CipherSettings for record 1 of each file of `set`.
void ChooseFirstRecords(const KeySet& set, const std::string& shift, bool expansion);

// The setup of Text mode or Binary mode.
bool LoadSetupOf(bool text);

// A literal engine set up from `set` and its first records, as the file routines start.
reference::LiteralEngine LiteralFor(const KeySet& set, bool text, std::int32_t shift);

// The rotation of each wheel in use as the fast engine holds it, as bytes in wheel order.
std::vector<std::uint8_t> WheelAsItStands(const cipher::WheelEngine& engine, int k);

}  // namespace corvane::cipher_test
