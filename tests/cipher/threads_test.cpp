// Expansion's work parted between threads: for any number of threads, every kernel, typical and
// extreme keys, and sizes around a chain window, the file routines give the bytes and leave
// the engine as the symbol operations do when run one symbol after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "cipher/cipher_setup.h"
#include "cipher/expansion.h"
#include "cipher/file_crypt.h"
#include "cipher/stream_cipher.h"
#include "cipher/stream_cipher_crew.h"
#include "cipher/wheel_engine.h"
#include "system/records/text_alphabet.h"
#include "tests/cipher/kernel_tests.h"
#include "tests/cipher/key_fixture.h"
#include "tests/support/temp_drive.h"

namespace corvane::cipher_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What a run leaves: the stream or plain bytes, and the engine and expansion index after it.
struct Outcome {
  Bytes bytes;
  std::array<std::int32_t, cipher::kMaxWheels> counters{}, offsets{};
  std::uint8_t symbol = 0;
  std::int32_t expansionIndex = 0;
  bool operator==(const Outcome&) const = default;
};

cipher::WheelEngine& Engine(bool text) {
  return text ? cipher::TextEngine : cipher::BinaryEngine;
}

Outcome Leave(bool text, Bytes bytes) {
  const cipher::WheelEngine& e = Engine(text);
  return {std::move(bytes), e.StepCounters, e.Offsets, e.CurrentSymbol, cipher::ExpansionIndex};
}

// The engine as a file routine starts it, after a setup of its mode.
cipher::WheelEngine& Started(bool text) {
  EXPECT_TRUE(LoadSetupOf(text));
  cipher::WheelEngine& e = Engine(text);
  e.PassCount = cipher::SetupScheme.PassCount;
  e.WheelCount = cipher::SetupScheme.WheelCount;
  e.StepCounters.fill(0);
  for (int k = 0; k < cipher::kMaxWheels; ++k) {
    e.Directions[k] = cipher::SetupParameters.Direction[k];
    e.Triggers[k] = cipher::SetupParameters.Trigger[k];
  }
  cipher::ExpansionIndex = 0;
  return e;
}

std::int32_t NextFillers() {
  if (++cipher::ExpansionIndex > cipher::kExpansionEntries) cipher::ExpansionIndex = 1;
  return cipher::ExpansionTable[cipher::ExpansionIndex - 1];
}

// Encryption one symbol step after the other: each plain symbol, then its fillers, each the
// encryption of the symbol before it.
Outcome SymbolByStepEncryption(bool text, const Bytes& plain) {
  cipher::WheelEngine& e = Started(text);
  auto encrypt = [&] { text ? cipher::EncryptTextSymbol(e) : cipher::EncryptBinaryByte(e); };
  Bytes out(cipher::kCryptSignature.begin(), cipher::kCryptSignature.end());
  for (std::uint8_t b : plain) {
    e.CurrentSymbol = b;
    encrypt();
    out.push_back(e.CurrentSymbol);
    for (std::int32_t n = NextFillers(); n > 0; --n) {
      encrypt();
      out.push_back(e.CurrentSymbol);
    }
  }
  return Leave(text, std::move(out));
}

// Decryption one symbol step after the other: each plain symbol deciphered, each filler one
// advance, to the stream's end wherever it falls.
Outcome SymbolByStepDecryption(bool text, const Bytes& encrypted) {
  cipher::WheelEngine& e = Started(text);
  Bytes out;
  std::size_t i = cipher::kCryptSignature.size();
  while (i < encrypted.size()) {
    e.CurrentSymbol = encrypted[i++];
    text ? cipher::DecryptTextSymbol(e) : cipher::DecryptBinaryByte(e);
    out.push_back(e.CurrentSymbol);
    if (text && e.CurrentSymbol == '\r') out.push_back('\n');
    for (std::int32_t n = NextFillers(); n > 0 && i < encrypted.size(); --n, ++i)
      text ? cipher::AdvanceTextWheels(e) : cipher::AdvanceBinaryWheels(e);
  }
  return Leave(text, std::move(out));
}

// The file routines' stream forms, the whole input in one piece.
Outcome Routine(bool text, bool encrypt, const Bytes& input) {
  EXPECT_TRUE(LoadSetupOf(text));
  Bytes out;
  auto sink = [&](std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
  };
  Bytes work = input;
  if (encrypt) {
    cipher::FileEncryption routine(text, sink);
    EXPECT_TRUE(routine.Put(std::span<std::uint8_t>(work)));
    EXPECT_TRUE(routine.End());
  } else {
    cipher::FileDecryption routine(text, sink);
    EXPECT_TRUE(routine.Put(std::span<std::uint8_t>(work)));
    EXPECT_TRUE(routine.End());
  }
  return Leave(text, std::move(out));
}

// A file routine fed lent pieces of `piece` bytes, each given back to be written over at once:
// a piece given back before the run is through with it spoils the result. Every piece must be
// given back, once.
Outcome Lent(bool text, bool encrypt, const Bytes& input, std::size_t piece) {
  EXPECT_TRUE(LoadSetupOf(text));
  Bytes out;
  Bytes work = input;
  std::size_t lent = 0, givenBack = 0;
  auto sink = [&](std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
  };
  auto run = [&](auto& routine) {
    for (std::size_t at = 0; at < work.size(); at += piece) {
      const std::span<std::uint8_t> stretch(work.data() + at, std::min(piece, work.size() - at));
      ++lent;
      EXPECT_TRUE(routine.Lend(stretch, [stretch, &givenBack] {
        std::fill(stretch.begin(), stretch.end(), 0xEE);
        ++givenBack;
      }));
    }
    EXPECT_TRUE(routine.End());
    EXPECT_EQ(givenBack, lent);
  };
  if (encrypt) {
    cipher::FileEncryption routine(text, sink);
    run(routine);
  } else {
    cipher::FileDecryption routine(text, sink);
    run(routine);
  }
  return Leave(text, std::move(out));
}

struct Keys {
  const char* name;
  int trigger;  // every wheel's; 0: as Create System makes them (1 to 10)
  int key;      // every expansion key; 0: as made (1 to 10)
};

class CipherThreadsTest : public testing::Test {
 protected:
  void Use(const Keys& keys) {
    KeySet set = MakeKeySet(5, 1, 1);
    for (auto* p : {&set.textParameters[0], &set.binaryParameters[0]}) {
      for (int k = 0; k < 20 && keys.trigger != 0; ++k)
        p->Trigger[k] = static_cast<std::int16_t>(keys.trigger);
      for (auto& key : p->Keys)
        if (keys.key != 0) key = static_cast<std::int16_t>(keys.key);
    }
    set.Write();
    ChooseFirstRecords(set, "5", true);
  }
  void TearDown() override {
    cipher::ForceCipherThreads(std::nullopt);
    cipher::ForceKernel(std::nullopt);
  }
  test::TempDriveC drive_;
};

// Plain symbols that Text mode carries as they are (no line feeds), or any bytes.
Bytes Plain(bool text, std::size_t size) {
  Generator g(size * 3 + (text ? 1 : 0));
  if (!text) return g.Bytes(size);
  Bytes out(size);
  for (auto& b : out) b = records::kTextAlphabet[g.Uniform(0, 93)];
  return out;
}

// How many plain symbols' chains fill a chain window, under the current table.
std::size_t SymbolsInAWindow() {
  std::size_t steps = 0, symbols = 0;
  while (steps + 1 + cipher::ExpansionTable[symbols % 20000] <= cipher::StreamCipher::kWindow)
    steps += 1 + static_cast<std::size_t>(cipher::ExpansionTable[symbols++ % 20000]);
  return symbols;
}

// A key set and a mode per test, so that the table runs side by side.
struct KeysAndMode {
  Keys keys;
  bool text;
};
class CipherThreadsKeys : public CipherThreadsTest,
                          public testing::WithParamInterface<KeysAndMode> {};

TEST_P(CipherThreadsKeys, AnyNumberOfThreadsGivesTheSymbolOperationsResults) {
  const auto& [keys, text] = GetParam();
  Use(keys);
  ASSERT_TRUE(LoadSetupOf(false));
  const std::size_t window = SymbolsInAWindow();
  std::vector<std::size_t> sizes{0, 1, 2};
  if (keys.key == 0) {
    sizes.insert(sizes.end(), {window - 1, window, window + 1});
  } else {
    ASSERT_GT(*std::max_element(cipher::ExpansionTable.begin(), cipher::ExpansionTable.end()),
              static_cast<std::int32_t>(cipher::StreamCipher::kWindow));
    sizes.push_back(5);
  }
  for (std::size_t size : sizes) {
    const Bytes plain = Plain(text, size);
    const Outcome encrypted = SymbolByStepEncryption(text, plain);
    // Decryption also of a stream cut inside a run of fillers.
    const Bytes cut(encrypted.bytes.begin(),
                    encrypted.bytes.end() - (encrypted.bytes.size() > 12 ? 2 : 0));
    const Outcome decrypted = SymbolByStepDecryption(text, cut);
    for (cipher::Kernel kernel : kEveryKernel) {
      if (!cipher::KernelAvailable(kernel)) continue;
      cipher::ForceKernel(kernel);
      for (unsigned threads : {1u, 2u, 5u}) {
        cipher::ForceCipherThreads(threads);
        SCOPED_TRACE(std::string(keys.name) + (text ? " text " : " binary ") +
                     std::to_string(size) + " symbols, " + cipher::KernelName(kernel) + ", " +
                     std::to_string(threads) + " threads");
        EXPECT_TRUE(Routine(text, true, plain) == encrypted);
        EXPECT_TRUE(Routine(text, false, cut) == decrypted);
      }
    }
  }
}

void PrintTo(const KeysAndMode& table, std::ostream* out) {
  *out << table.keys.name << (table.text ? ", Text" : ", Binary");
}

std::vector<KeysAndMode> KeysAndModes() {
  const Keys keySets[] = {
      {"typical", 0, 0},
      {"all triggers 1", 1, 0},  // every wheel moves at every step: no still wheels
      {"triggers 99", 99, 0},    // few fast wheels, long stretches of still ones
      {"triggers 300", 300, 0},  // counts beyond a byte: one chain after the other
      {"chains longer than a window", 0, 12000},
  };
  std::vector<KeysAndMode> out;
  for (const Keys& keys : keySets)
    for (bool text : {false, true}) out.push_back({keys, text});
  return out;
}

INSTANTIATE_TEST_SUITE_P(KeySets, CipherThreadsKeys, testing::ValuesIn(KeysAndModes()),
                         [](const testing::TestParamInfo<KeysAndMode>& info) {
                           std::string name;
                           for (const char* c = info.param.keys.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name + (info.param.text ? "Text" : "Binary");
                         });

// A file longer than a batch of the routines' work: several batches in flight one after the
// other, parts of them on every thread.
TEST_F(CipherThreadsTest, FilesOfManyBatches) {
  Use({"typical", 0, 0});
  ASSERT_TRUE(LoadSetupOf(false));
  // More than a batch of steps to encipher, and of plain symbols to decipher.
  const std::size_t size = 110 * SymbolsInAWindow();
  ASSERT_GT(size, std::size_t{1} << 17);
  for (bool text : {false, true}) {
    const Bytes plain = Plain(text, size);
    const Outcome encrypted = SymbolByStepEncryption(text, plain);
    const Outcome decrypted = SymbolByStepDecryption(text, encrypted.bytes);
    ASSERT_GT(encrypted.bytes.size(), std::size_t{1} << 20);
    for (unsigned threads : {1u, 4u}) {
      cipher::ForceCipherThreads(threads);
      SCOPED_TRACE((text ? "text, " : "binary, ") + std::to_string(threads) + " threads");
      EXPECT_TRUE(Routine(text, true, plain) == encrypted);
      EXPECT_TRUE(Routine(text, false, encrypted.bytes) == decrypted);
    }
  }
}

// Keys without fillers take the other road: pieces of the stream enciphered side by side by
// the crew and handed on in stream order. A file of more pieces than are ever in flight at
// once, its last piece short of a whole one; a mode per test, so that the two run side by side.
class CipherThreadsWithoutFillers : public CipherThreadsTest,
                                    public testing::WithParamInterface<bool> {};

TEST_P(CipherThreadsWithoutFillers, FilesOfManyPieces) {
  const bool text = GetParam();
  KeySet set = MakeKeySet(5, 1, 1);
  for (auto* p : {&set.textParameters[0], &set.binaryParameters[0]})
    for (auto& key : p->Keys) key = 0;  // ten zero keys: no fillers
  set.Write();
  ChooseFirstRecords(set, "5", true);
  ASSERT_TRUE(LoadSetupOf(false));
  ASSERT_TRUE(std::all_of(cipher::ExpansionTable.begin(), cipher::ExpansionTable.end(),
                          [](std::int32_t n) { return n == 0; }));
  const std::size_t size = 12 * 128 * 1024 + 5000;
  const Bytes plain = Plain(text, size);
  const Outcome encrypted = SymbolByStepEncryption(text, plain);
  const Outcome decrypted = SymbolByStepDecryption(text, encrypted.bytes);
  for (unsigned threads : {1u, 2u, 5u}) {
    cipher::ForceCipherThreads(threads);
    SCOPED_TRACE(std::to_string(threads) + " threads");
    EXPECT_TRUE(Routine(text, true, plain) == encrypted);
    EXPECT_TRUE(Routine(text, false, encrypted.bytes) == decrypted);
    // Lent as transfers lend their buffers, and in pieces that end inside the run's own.
    for (std::size_t piece : {std::size_t{1} << 20, std::size_t{100003}}) {
      EXPECT_TRUE(Lent(text, true, plain, piece) == encrypted) << piece;
      EXPECT_TRUE(Lent(text, false, encrypted.bytes, piece) == decrypted) << piece;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CipherThreadsWithoutFillers, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Text" : "Binary");
                         });

}  // namespace
}  // namespace corvane::cipher_test
