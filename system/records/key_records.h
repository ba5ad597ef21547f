// The records of a key set. Byte layouts are fixed: other installations read these files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system/records/record_file.h"

namespace corvane::records {

inline constexpr int kWheelsPerSet = 20;
inline constexpr int kTextAlphabetSize = 94;
inline constexpr int kBinaryAlphabetSize = 256;

// k1.dat: one wheel-set name per record (a Prefix of 1-6 characters and two digits).
struct WheelSetRecord {
  static constexpr std::size_t kSize = 8;
  std::string Name;

  Bytes Encode() const;
  static WheelSetRecord Decode(std::span<const std::uint8_t> bytes);
};

// A wheel is exactly its bytes: a permutation of its alphabet.
using TextWheel = std::array<std::uint8_t, kTextAlphabetSize>;
using BinaryWheel = std::array<std::uint8_t, kBinaryAlphabetSize>;
inline constexpr std::size_t kTextWheelFileSize = kWheelsPerSet * kTextAlphabetSize;      // 1880
inline constexpr std::size_t kBinaryWheelFileSize = kWheelsPerSet * kBinaryAlphabetSize;  // 5120
// Bytes a wheel set takes in all: its k1.dat record and both wheel files.
inline constexpr std::size_t kWheelSetBytes =
    WheelSetRecord::kSize + kTextWheelFileSize + kBinaryWheelFileSize;  // 7008

// k2.dat.
struct SchemeRecord {
  static constexpr std::size_t kSize = 104;
  std::string Name;  // 20-byte slot, written empty
  std::int16_t WheelCount = 0;
  std::int16_t PassCount = 0;
  std::array<std::int16_t, kWheelsPerSet> WheelNumber{};
  std::array<std::int16_t, kWheelsPerSet> StartOffset{};

  Bytes Encode() const;
  static SchemeRecord Decode(std::span<const std::uint8_t> bytes);
};

// k3.txt and k3.bin.
struct ParameterRecord {
  static constexpr std::size_t kSize = 110;
  std::string Name;  // 10-byte slot: "TP" or "BP" and four digits
  std::array<std::int16_t, kWheelsPerSet> Direction{};
  std::array<std::int16_t, kWheelsPerSet> Trigger{};
  std::array<std::int16_t, 10> Keys{};

  Bytes Encode() const;
  static ParameterRecord Decode(std::span<const std::uint8_t> bytes);
};

// The wheel-set names of k1.dat in file order (empty when it cannot be read).
std::vector<std::string> ReadWheelSetNames();

// Paths of a wheel set's wheel files in the system folder.
std::string TextWheelFile(const std::string& wheelSetName);
std::string BinaryWheelFile(const std::string& wheelSetName);

}  // namespace corvane::records
