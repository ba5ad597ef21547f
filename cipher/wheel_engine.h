// The wheel engine: the state of one cipher instance and its three symbol operations.
//
// A wheel is kept as loaded (and turned to its start by the setup) together with a rotation
// offset, so that a move of any size costs one addition: entry i of wheel k as it stands is
// Wheels[k][(i + Offsets[k]) mod Size]. A single left rotation raises the offset by one, a
// single right rotation lowers it. Lookups go through tables built at setup, so a symbol step
// costs a constant amount of work per wheel, whatever its Shift.
#pragma once

#include <array>
#include <cstdint>

namespace corvane::cipher {

inline constexpr int kMaxWheels = 20;
inline constexpr int kNotFound = -1;

namespace detail {
constexpr std::array<std::int16_t, 256> NothingFound() {
  std::array<std::int16_t, 256> a{};
  for (auto& v : a) v = kNotFound;
  return a;
}
}  // namespace detail

struct WheelEngine {
  std::int32_t PassCount = 0;
  std::int32_t Shift = 0;
  std::int32_t WheelCount = 0;
  std::array<std::int32_t, kMaxWheels> StepCounters{};
  std::array<std::int32_t, kMaxWheels> Triggers{};
  std::array<std::int32_t, kMaxWheels> Directions{};
  std::uint8_t CurrentSymbol = 0;
  // Engine wheels as loaded and turned to their start; positions 0 to Size - 1 are used.
  std::array<std::array<std::uint8_t, 256>, kMaxWheels> Wheels{};
  std::array<std::uint8_t, 256> Alphabet{};

  // Positions per wheel: 94 (text) or 256 (binary); 0 before the first setup.
  std::int32_t Size = 0;
  // Rotation of each wheel since the setup, in single left rotations, 0 to Size - 1.
  std::array<std::int32_t, kMaxWheels> Offsets{};
  // First position of each byte value in Alphabet, kNotFound when absent.
  std::array<std::int16_t, 256> AlphabetPosition = detail::NothingFound();
  // First position of each byte value in each wheel as loaded, kNotFound when absent; and
  // whether a wheel holds some value twice (only a damaged wheel does), in which case the
  // first match depends on the rotation and is found by a scan.
  std::array<std::array<std::int16_t, 256>, kMaxWheels> WheelPosition = [] {
    std::array<std::array<std::int16_t, 256>, kMaxWheels> a{};
    a.fill(detail::NothingFound());
    return a;
  }();
  std::array<bool, kMaxWheels> HasRepeats{};
  // Set by a successful setup and taken by the file routine that follows it, so that no
  // file runs on a failed setup or on wheels another file has turned.
  bool SetupReady = false;

  // The wheels the operations use: WheelCount, at most 20.
  int WheelsInUse() const { return WheelCount < kMaxWheels ? WheelCount : kMaxWheels; }
  // Sets Alphabet and its position table; Size follows the alphabet's length.
  void SetAlphabet(const std::uint8_t* symbols, int size);
  // Makes `wheel` (Size bytes) engine wheel k, turned left `startOffset` times (none when 0
  // or less), and rebuilds its position table. The wheel's rotation offset becomes 0.
  void LoadWheel(int k, const std::uint8_t* wheel, int startOffset);

  void Encrypt();  // CurrentSymbol through every wheel in use, PassCount times, then Advance
  void Decrypt();  // the reverse, then Advance
  void Advance();  // one odometer step
};

// The FTP window's instances; the message window holds one of its own. Every setup and
// symbol routine takes the instance it works on, so that no window's run can disturb another's.
extern WheelEngine TextEngine;
extern WheelEngine BinaryEngine;

void EncryptTextSymbol(WheelEngine& engine);
void DecryptTextSymbol(WheelEngine& engine);
void AdvanceTextWheels(WheelEngine& engine);
void EncryptBinaryByte(WheelEngine& engine);
void DecryptBinaryByte(WheelEngine& engine);
void AdvanceBinaryWheels(WheelEngine& engine);

// How far one move turns a wheel, as a change of its rotation offset (0 to size - 1).
int MoveDelta(std::int32_t shift, std::int32_t direction, int size);

}  // namespace corvane::cipher
