#include "cipher/symbol_stream.h"

#include <algorithm>
#include <vector>

#include "cipher/stream_cipher.h"

namespace corvane::cipher {

namespace {

bool HasFillers(const ExpansionCounts& table) {
  return std::ranges::any_of(table, [](std::int32_t n) { return n != 0; });
}

std::uint32_t FillersOf(const ExpansionCounts& table, std::uint64_t plainIndex) {
  return static_cast<std::uint32_t>(
      std::max<std::int32_t>(table[plainIndex % kExpansionEntries], 0));
}

// Symbols to the cipher's codes and back, in place.
void ToCodes(const StreamCipher& cipher, std::string& symbols) {
  cipher.ToCodes(reinterpret_cast<std::uint8_t*>(symbols.data()), symbols.size());
}

void ToBytes(const StreamCipher& cipher, std::string& codes) {
  cipher.ToBytes(reinterpret_cast<std::uint8_t*>(codes.data()), codes.size());
}

std::uint8_t* Data(std::string& s) {
  return reinterpret_cast<std::uint8_t*>(s.data());
}

void Leave(WheelEngine& engine, StreamCipher& cipher, const std::string& out) {
  if (!out.empty()) engine.CurrentSymbol = static_cast<std::uint8_t>(out.back());
  cipher.Finish(engine);
}

}  // namespace

std::string EncryptSymbols(WheelEngine& engine, const ExpansionCounts& table, std::string plain) {
  StreamCipher cipher(engine, /*decrypt=*/false, ChosenKernel());
  std::string codes = std::move(plain);
  ToCodes(cipher, codes);
  if (!HasFillers(table)) {
    cipher.Encrypt(Data(codes), codes.size());
    ToBytes(cipher, codes);
    Leave(engine, cipher, codes);
    return codes;
  }
  // The stream's length is known before it is made: each plain symbol and its fillers.
  std::size_t total = codes.size();
  for (std::size_t p = 0; p < codes.size(); ++p) total += FillersOf(table, p);
  std::string out(total, '\0');
  auto* stream = reinterpret_cast<std::uint8_t*>(out.data());
  std::size_t written = 0;
  // Chains of a plain symbol and its fillers are independent of one another, so a window of
  // them is enciphered side by side; a chain longer than a window goes alone.
  std::vector<std::uint8_t> heads;
  std::vector<std::uint32_t> lengths;
  std::size_t steps = 0;
  auto flush = [&] {
    if (heads.empty()) return;
    cipher.EncryptChains(heads.data(), lengths.data(), heads.size(), steps, stream + written);
    written += steps;
    heads.clear();
    lengths.clear();
    steps = 0;
  };
  for (std::size_t p = 0; p < codes.size(); ++p) {
    const std::size_t length = 1 + std::size_t{FillersOf(table, p)};
    if (length > StreamCipher::kWindow) {
      flush();
      auto y = static_cast<std::uint8_t>(codes[p]);
      for (std::size_t i = 0; i < length; ++i) stream[written++] = y = cipher.EncryptOne(y);
      continue;
    }
    if (steps + length > StreamCipher::kWindow) flush();
    heads.push_back(static_cast<std::uint8_t>(codes[p]));
    lengths.push_back(static_cast<std::uint32_t>(length));
    steps += length;
  }
  flush();
  ToBytes(cipher, out);
  Leave(engine, cipher, out);
  return out;
}

std::string DecryptSymbols(WheelEngine& engine, const ExpansionCounts& table, std::string stream) {
  StreamCipher cipher(engine, /*decrypt=*/true, ChosenKernel());
  if (!HasFillers(table)) {
    ToCodes(cipher, stream);
    cipher.Decrypt(Data(stream), stream.size());
    ToBytes(cipher, stream);
    Leave(engine, cipher, stream);
    return stream;
  }
  // The plain symbols take the stream's own place: the n-th is written where the n-th or a
  // later cipher symbol stood, always one already read. They are deciphered a chunk at a time.
  std::size_t plainCount = 0;
  std::array<std::uint32_t, 4096> skips{};
  auto* symbols = reinterpret_cast<std::uint8_t*>(stream.data());
  for (std::size_t i = 0; i < stream.size();) {
    std::uint8_t* chunk = symbols + plainCount;
    std::size_t m = 0;
    while (i < stream.size() && m < skips.size()) {
      chunk[m] = cipher.CodeOf(symbols[i++]);
      const std::uint64_t skip =
          std::min<std::uint64_t>(FillersOf(table, plainCount + m), stream.size() - i);
      skips[m++] = static_cast<std::uint32_t>(skip);
      i += static_cast<std::size_t>(skip);
    }
    cipher.DecryptHeads(chunk, skips.data(), m);
    cipher.ToBytes(chunk, m);
    plainCount += m;
  }
  stream.resize(plainCount);
  Leave(engine, cipher, stream);
  return stream;
}

}  // namespace corvane::cipher
