/*
 * Holds the two shared engines and their symbol steps. SetAlphabet and LoadWheel build the lookup
 * tables, and LoadWheel relies on Size, so it must run after SetAlphabet. Encrypt sends the symbol
 * through each wheel by its alphabet position. Decrypt goes through the wheels in reverse order
 * using the wheel position tables. Both end in Advance, which counts steps like an odometer and
 * turns wheels only by changing offsets.
 */
#include "cipher/wheel_engine.h"

namespace corvane::cipher {

WheelEngine TextEngine;
WheelEngine BinaryEngine;

namespace {

int Wrap(std::int64_t value, int size) {
  // `%` keeps the sign of value, so -3 with size 94 gives -3, and the result is corrected to 91.
  std::int64_t r = value % size;
  return static_cast<int>(r < 0 ? r + size : r);
}

}  // namespace

int MoveDelta(std::int32_t shift, std::int32_t direction, int size) {
  if (shift <= 0 || size <= 0) return 0;
  // With shift 100, size 94 and direction > 0, the turn is 6 and the offset change is 88.
  int turn = static_cast<int>(shift % size);
  // A left rotation raises the offset, a right one lowers it.
  return direction > 0 ? Wrap(-turn, size) : turn;
}

void WheelEngine::SetAlphabet(const std::uint8_t* symbols, int size) {
  Size = size;
  Alphabet.fill(0);
  AlphabetPosition.fill(kNotFound);
  // The loop runs downward so the lowest index is written last and the table keeps the first
  // position.
  for (int i = size - 1; i >= 0; --i) {
    Alphabet[i] = symbols[i];
    AlphabetPosition[symbols[i]] = static_cast<std::int16_t>(i);
  }
}

void WheelEngine::LoadWheel(int k, const std::uint8_t* wheel, int startOffset) {
  // With startOffset 100 and Size 94, entry 0 becomes wheel[6].
  int turn = startOffset > 0 ? startOffset % Size : 0;
  auto& w = Wheels[k];
  w.fill(0);
  for (int i = 0; i < Size; ++i) w[i] = wheel[(i + turn) % Size];
  Offsets[k] = 0;
  auto& pos = WheelPosition[k];
  pos.fill(kNotFound);
  HasRepeats[k] = false;
  for (int i = Size - 1; i >= 0; --i) {
    if (pos[w[i]] != kNotFound) HasRepeats[k] = true;
    pos[w[i]] = static_cast<std::int16_t>(i);
  }
}

void WheelEngine::Encrypt() {
  const int wheels = WheelsInUse();
  int s = CurrentSymbol;
  for (std::int32_t pass = 0; pass < PassCount; ++pass) {
    for (int k = 0; k < wheels; ++k) {
      int i = AlphabetPosition[s];
      // A symbol missing from the alphabet goes through this wheel unchanged.
      if (i == kNotFound) continue;
      s = Wheels[k][(i + Offsets[k]) % Size];
    }
  }
  CurrentSymbol = static_cast<std::uint8_t>(s);
  Advance();
}

void WheelEngine::Decrypt() {
  const int wheels = WheelsInUse();
  int s = CurrentSymbol;
  for (std::int32_t pass = 0; pass < PassCount; ++pass) {
    for (int k = wheels - 1; k >= 0; --k) {
      int i = kNotFound;
      if (!HasRepeats[k]) {
        int p = WheelPosition[k][s];
        // This undoes the encrypt lookup (i + offset) mod Size.
        if (p != kNotFound) i = Wrap(p - Offsets[k], Size);
      } else {
        // A damaged wheel: the first match in the wheel as it stands now.
        for (int j = 0; j < Size; ++j) {
          if (Wheels[k][(j + Offsets[k]) % Size] == s) {
            i = j;
            break;
          }
        }
      }
      if (i != kNotFound) s = Alphabet[i];
    }
  }
  CurrentSymbol = static_cast<std::uint8_t>(s);
  Advance();
}

void WheelEngine::Advance() {
  auto move = [this](int k) {
    if (Size <= 0) return;
    Offsets[k] = Wrap(std::int64_t{Offsets[k]} + MoveDelta(Shift, Directions[k], Size), Size);
  };
  // The last wheel's counter is never reset, so it wraps like the 32-bit counter it is.
  auto bump = [this](int k) {
    // Adding in unsigned avoids signed overflow, and the result wraps to negative.
    StepCounters[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(StepCounters[k]) + 1u);
  };
  bump(0);
  move(0);
  const int wheels = WheelsInUse();
  for (int k = 0; k + 1 < wheels; ++k) {
    // The carry stops at the first counter below its trigger.
    if (StepCounters[k] < Triggers[k]) return;
    StepCounters[k] = 0;
    bump(k + 1);
    move(k + 1);
  }
}

// The text and binary operations all call the same engine methods.
void EncryptTextSymbol(WheelEngine& engine) {
  engine.Encrypt();
}
void DecryptTextSymbol(WheelEngine& engine) {
  engine.Decrypt();
}
void AdvanceTextWheels(WheelEngine& engine) {
  engine.Advance();
}
void EncryptBinaryByte(WheelEngine& engine) {
  engine.Encrypt();
}
void DecryptBinaryByte(WheelEngine& engine) {
  engine.Decrypt();
}
void AdvanceBinaryWheels(WheelEngine& engine) {
  engine.Advance();
}

}  // namespace corvane::cipher
