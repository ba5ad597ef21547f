// A literal rendering of the wheel cipher as the system describes it: wheels turned one
// position at a time, every lookup a scan, files handled byte by byte. Slow on purpose; the
// fast engine must give exactly its results.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "system/records/key_records.h"

namespace corvane::reference {

struct LiteralEngine {
  std::int32_t PassCount = 0;
  std::int32_t Shift = 0;
  std::int32_t WheelCount = 0;
  std::array<std::int32_t, 20> StepCounters{};
  std::array<std::int32_t, 20> Triggers{};
  std::array<std::int32_t, 20> Directions{};
  std::uint8_t CurrentSymbol = 0;
  std::array<std::vector<std::uint8_t>, 20> Wheels;
  std::vector<std::uint8_t> Alphabet;

  void Encrypt();
  void Decrypt();
  void Advance();
};

// Fills the alphabet (94 text symbols or 256 bytes) and loads the scheme's wheels from the
// bytes of a wheel file, turned to their start.
void LiteralSetup(LiteralEngine& engine, bool text, const std::vector<std::uint8_t>& wheelFile,
                  const records::SchemeRecord& scheme);
// Pass count, wheel count, directions and triggers from the records, counters 0.
void LiteralStartRun(LiteralEngine& engine, const records::SchemeRecord& scheme,
                     const records::ParameterRecord& parameters);

struct RejectedByte {
  std::uint8_t byte;
  std::int64_t count;
};

// The cipher stream (signature included) of a plain file, and the rejected bytes in order.
std::vector<std::uint8_t> LiteralEncryptFile(LiteralEngine& engine, bool text,
                                             const std::vector<std::uint8_t>& plain,
                                             const std::vector<std::int32_t>& table,
                                             std::vector<RejectedByte>* rejected = nullptr);
// The plain result of an encrypted transfer file (its first 10 bytes dropped).
std::vector<std::uint8_t> LiteralDecryptFile(LiteralEngine& engine, bool text,
                                             const std::vector<std::uint8_t>& encrypted,
                                             const std::vector<std::int32_t>& table);

}  // namespace corvane::reference
