// A whole stream of symbols held in memory, enciphered or deciphered with its filler symbols,
// step for step as the symbol operations would (the messages of the editor are held whole).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/expansion.h"
#include "cipher/wheel_engine.h"

namespace corvane::cipher {

using ExpansionCounts = std::array<std::int32_t, kExpansionEntries>;

// `engine` is set up and its counters are 0. Each plain symbol (of the engine's alphabet) is
// encrypted and followed by as many fillers as its entry of `table` gives (the n-th plain
// symbol takes entry ((n - 1) mod 20000) + 1), each filler the encryption of the symbol before
// it. The engine is left as the symbol operations would leave it.
// Without fillers the result takes the place of `plain` (no copy of a large text is made).
std::string EncryptSymbols(WheelEngine& engine, const ExpansionCounts& table, std::string plain);

// The reverse: each plain symbol decrypted, its fillers skipped with one advance each; the
// stream may end anywhere, also inside a run of fillers.
std::string DecryptSymbols(WheelEngine& engine, const ExpansionCounts& table, std::string stream);

}  // namespace corvane::cipher
