// The expansion table: how many filler symbols follow each plain symbol of a file.
//
// The schedule that derives it from a parameter record's ten keys is part of the encrypted
// file's format: a file can only be decrypted with the table that encrypted it, so the
// schedule never changes.
#pragma once

#include <array>
#include <cstdint>

namespace corvane::cipher {

inline constexpr int kExpansionEntries = 20000;

// Entry n (counting from 1) lies at index n - 1.
extern std::array<std::int32_t, kExpansionEntries> ExpansionTable;

// The 1-based position of the current plain symbol in ExpansionTable during a file run:
// 0 at the start, raised before each plain symbol's fillers, 20001 becoming 1.
extern std::int32_t ExpansionIndex;

// Derives ExpansionTable from the keys of SetupParameters and UseExpansion of CipherSettings.
void BuildExpansionTable();

// The file schedule itself, for any keys.
void DeriveExpansionTable(const std::array<std::int16_t, 10>& keys, std::int32_t useExpansion,
                          std::array<std::int32_t, kExpansionEntries>& table);

// The message window's schedule: the same phases, its own mixing of the head and its own
// placement of the sums that end the first quarter, so the same keys give another table.
// It has no switch of its own: the message window decides whether to use expansion, and then
// every entry is at least 1, even for keys that sum to 0.
void DeriveMessageExpansionTable(const std::array<std::int16_t, 10>& keys,
                                 std::array<std::int32_t, kExpansionEntries>& table);

}  // namespace corvane::cipher
