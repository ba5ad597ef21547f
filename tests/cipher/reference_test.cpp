// The fast engine against the literal one: same key sets, same files, same bytes, with each
// kernel (a kernel this CPU lacks is skipped by name).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cipher/cipher_setup.h"
#include "cipher/expansion.h"
#include "cipher/file_crypt.h"
#include "cipher/stream_cipher.h"
#include "cipher/wheel_engine.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/text_alphabet.h"
#include "tests/cipher/key_fixture.h"
#include "tests/cipher/reference_cipher.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/temp_drive.h"

namespace corvane::cipher_test {
namespace {

using cipher::Kernel;

constexpr std::string_view kPlain = "c:\\quorix\\ftp\\plain.dat";
constexpr std::string_view kDownload = "c:\\quorix\\ftp\\download.dat";

struct Case {
  std::uint64_t seed;
  bool text;
  int wheelCount;
  int passCount;
  int shift;
  bool expansion;
  bool damaged;
  std::size_t plainBytes;
  int keyMax = 2;   // expansion keys 0 to keyMax
  int trigger = 0;  // every trigger this value; 0: random ones
  // Each text wheel holds one byte outside the alphabet in place of a symbol, and no
  // repeats: the wheels still decrypt by position.
  bool foreign = false;
};

std::string Describe(const Case& c, Kernel kernel) {
  return "seed " + std::to_string(c.seed) + (c.text ? " text" : " binary") + " wheels " +
         std::to_string(c.wheelCount) + " passes " + std::to_string(c.passCount) + " shift " +
         std::to_string(c.shift) + (c.expansion ? " expansion" : "") +
         (c.damaged ? " damaged" : "") + (c.foreign ? " foreign" : "") + " bytes " +
         std::to_string(c.plainBytes) + " " + cipher::KernelName(kernel);
}

// A key set whose first scheme and parameter records take the case's values, with triggers
// low enough (and at times 0 or negative) to carry through many wheels.
KeySet CaseKeySet(const Case& c) {
  KeySet set = MakeKeySet(c.seed, 1, 1);
  Generator g(c.seed * 7919 + 1);
  auto& scheme = set.schemes[0];
  scheme.WheelCount = static_cast<std::int16_t>(c.wheelCount);
  scheme.PassCount = static_cast<std::int16_t>(c.passCount);
  for (auto* p : {&set.textParameters[0], &set.binaryParameters[0]}) {
    for (int k = 0; k < 20; ++k) {
      p->Direction[k] = static_cast<std::int16_t>(g.Uniform(-1, 2));
      p->Trigger[k] = static_cast<std::int16_t>(c.trigger != 0 ? c.trigger : g.Uniform(-1, 4));
    }
    for (auto& key : p->Keys) key = static_cast<std::int16_t>(g.Uniform(0, c.keyMax));
    p->Keys[0] = 1;  // never a sum of 0
  }
  if (c.damaged) {
    // Duplicates, missing symbols and, in text wheels, bytes outside the alphabet.
    for (int i = 0; i < 400; ++i) {
      std::size_t t = static_cast<std::size_t>(g.Uniform(0, 20 * 94 - 1));
      set.textWheels[t] = g.Uniform(0, 3) == 0 ? static_cast<std::uint8_t>(g.Uniform(0, 255))
                                               : set.textWheels[g.Uniform(0, 20 * 94 - 1)];
      std::size_t b = static_cast<std::size_t>(g.Uniform(0, 20 * 256 - 1));
      set.binaryWheels[b] = set.binaryWheels[g.Uniform(0, 20 * 256 - 1)];
    }
  }
  if (c.foreign) {
    for (int k = 0; k < 20; ++k) {
      std::uint8_t byte;
      do {
        byte = static_cast<std::uint8_t>(g.Uniform(0, 255));
      } while (std::ranges::find(records::kTextAlphabet, byte) != records::kTextAlphabet.end());
      set.textWheels[static_cast<std::size_t>(k * 94 + g.Uniform(0, 93))] = byte;
    }
  }
  return set;
}

// Plain bytes: in text mode mostly the alphabet, with line ends of every kind, bytes that are
// skipped and bytes that are rejected.
std::vector<std::uint8_t> PlainBytes(const Case& c) {
  Generator g(c.seed * 31 + 5);
  if (!c.text) return g.Bytes(c.plainBytes);
  std::vector<std::uint8_t> out;
  while (out.size() < c.plainBytes) {
    int pick = g.Uniform(0, 99);
    if (pick < 80) {
      out.push_back(records::kTextAlphabet[g.Uniform(0, 93)]);
    } else if (pick < 90) {
      static const std::vector<std::vector<std::uint8_t>> kEnds{
          {'\r', '\n'}, {'\n'}, {'\r'}, {'\r', '\r', '\n'}};
      const auto& end = kEnds[g.Uniform(0, 3)];
      out.insert(out.end(), end.begin(), end.end());
    } else {
      out.push_back(static_cast<std::uint8_t>(g.Uniform(0, 255)));
    }
  }
  out.resize(c.plainBytes);
  return out;
}

std::vector<std::int32_t> CurrentTable() {
  return std::vector<std::int32_t>(cipher::ExpansionTable.begin(), cipher::ExpansionTable.end());
}

cipher::WheelEngine& Engine(bool text) {
  return text ? cipher::TextEngine : cipher::BinaryEngine;
}

// The fast engine's state after a run against the literal engine's.
void ExpectSameState(const cipher::WheelEngine& fast, const reference::LiteralEngine& literal,
                     const std::string& what) {
  const int used = literal.WheelCount < 20 ? literal.WheelCount : 20;
  for (int k = 0; k < used; ++k) {
    EXPECT_EQ(fast.StepCounters[k], literal.StepCounters[k]) << what << " counter " << k;
    EXPECT_EQ(WheelAsItStands(fast, k), literal.Wheels[k]) << what << " wheel " << k;
  }
}

void RunCase(const Case& c, Kernel kernel) {
  test::TempDriveC drive;
  const KeySet set = CaseKeySet(c);
  set.Write();
  ChooseFirstRecords(set, std::to_string(c.shift), c.expansion);
  const auto plain = PlainBytes(c);
  WriteOrThrow(kPlain, plain);
  Generator g(c.seed + 99);
  std::vector<std::uint8_t> garbage = g.Bytes(c.plainBytes);
  garbage.insert(garbage.begin(), cipher::kCryptSignature.begin(), cipher::kCryptSignature.end());

  {
    const std::string what = Describe(c, kernel);
    cipher::ForceKernel(kernel);
    test::ScriptedAnswers user;

    // Encryption.
    ASSERT_TRUE(LoadSetupOf(c.text)) << what;
    const auto table = CurrentTable();
    if (c.keyMax > 1000) {
      ASSERT_GT(*std::max_element(table.begin(), table.end()),
                static_cast<std::int32_t>(cipher::StreamCipher::kWindow))
          << what;
    }
    auto literal = LiteralFor(set, c.text, c.shift);
    std::vector<reference::RejectedByte> rejected;
    const auto expected = reference::LiteralEncryptFile(literal, c.text, plain, table, &rejected);
    if (!rejected.empty()) user.Ok("Errors Detected");
    ASSERT_TRUE(c.text ? cipher::EncryptTextFile(kPlain) : cipher::EncryptBinaryFile(kPlain))
        << what;
    const auto encrypted =
        drive::ReadWholeFile(paths::kCryptDat).value_or(std::vector<std::uint8_t>{});
    ASSERT_EQ(encrypted, expected) << what;
    ExpectSameState(Engine(c.text), literal, what + " after encryption");

    // Decryption of the encrypted file and of bytes that no encryption made.
    for (const std::vector<std::uint8_t>* input :
         std::array<const std::vector<std::uint8_t>*, 2>{&encrypted, &garbage}) {
      WriteOrThrow(kDownload, *input);
      ASSERT_TRUE(LoadSetupOf(c.text)) << what;
      auto literalDecrypt = LiteralFor(set, c.text, c.shift);
      const auto plainExpected =
          reference::LiteralDecryptFile(literalDecrypt, c.text, *input, table);
      ASSERT_TRUE(c.text ? cipher::DecryptTextFile(kDownload)
                         : cipher::DecryptBinaryFile(kDownload))
          << what;
      ASSERT_EQ(drive::ReadWholeFile(kDownload).value_or(std::vector<std::uint8_t>{}),
                plainExpected)
          << what << (input == &garbage ? " (foreign bytes)" : "");
      ExpectSameState(Engine(c.text), literalDecrypt, what + " after decryption");
    }
  }
  cipher::ForceKernel(std::nullopt);
}

std::vector<Case> AllCounts(bool text, bool damaged, std::uint64_t seedBase) {
  std::vector<Case> cases;
  Generator g(seedBase);
  for (int wheels = 3; wheels <= 20; ++wheels) {
    for (int passes = 1; passes <= 3; ++passes) {
      Case c;
      c.seed = seedBase + static_cast<std::uint64_t>(wheels * 10 + passes);
      c.text = text;
      c.wheelCount = wheels;
      c.passCount = passes;
      c.shift = g.Uniform(-2, 12);
      c.expansion = g.Uniform(0, 2) == 0;
      c.damaged = damaged;
      c.plainBytes = static_cast<std::size_t>(g.Uniform(0, 700));
      cases.push_back(c);
    }
  }
  return cases;
}

// Each kernel runs the cases; one the CPU lacks is skipped, saying which.
class CipherKernelTest : public testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (!cipher::KernelAvailable(GetParam()))
      GTEST_SKIP() << "this CPU cannot run the " << cipher::KernelName(GetParam()) << " kernel";
  }
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      RunCase(c, GetParam());
      if (HasFatalFailure()) return;
    }
  }
};

TEST_P(CipherKernelTest, BinaryEveryWheelAndPassCount) {
  Run(AllCounts(false, false, 1000));
}

TEST_P(CipherKernelTest, TextEveryWheelAndPassCount) {
  Run(AllCounts(true, false, 2000));
}

TEST_P(CipherKernelTest, DamagedWheelsBothModes) {
  Run(AllCounts(false, true, 3000));
  Run(AllCounts(true, true, 4000));
}

// Large and odd Shifts, a WheelCount above 20 and longer files crossing many blocks.
TEST_P(CipherKernelTest, ShiftsWheelCountAbove20AndLongerFiles) {
  Run({
      {11, false, 20, 1, 254, false, false, 300},
      {12, true, 20, 1, 94, false, false, 300},
      {13, true, 20, 1, 188, true, false, 200},
      {14, false, 25, 2, 3, false, false, 900},
      {15, true, 25, 1, 5, true, false, 900},
      {16, false, 7, 1, 256, false, false, 200},
      {17, true, 9, 1, 95, false, false, 200},
      {18, false, 20, 1, 1, false, false, 20000},
      {19, true, 20, 1, 2, false, false, 20000},
      {20, false, 5, 1, 1, true, false, 3000},
      // Keys this large give runs of fillers longer than the engine's chain window.
      {21, false, 3, 1, 1, true, false, 40, 12000},
      {22, true, 4, 2, 1, true, false, 40, 12000},
      // Text wheels holding a byte from outside the alphabet.
      {23, true, 6, 2, 3, false, false, 3000, 2, 0, true},
      {24, true, 20, 1, 1, true, false, 900, 2, 3, true},
  });
}

// Expansion over many stretches in which the slow wheels stand still (every trigger 2: wheel
// k moves every 2^k steps), with fillers of typical length; and a first trigger above 255,
// which the lanes of chains cannot count in bytes.
TEST_P(CipherKernelTest, ExpansionAcrossTheSlowWheelsMoves) {
  Run({
      {31, false, 20, 1, 7, true, false, 3000, 10, 2},
      {32, true, 20, 1, 7, true, false, 3000, 10, 2},
      {33, false, 16, 2, 3, true, false, 2500, 10, 2},
      {34, false, 20, 1, 5, true, false, 1500, 10, 300},
      {35, true, 20, 1, 5, true, false, 1500, 10, 300},
  });
}

// The smallest files and those one symbol short of, at and past the engine's block.
TEST_P(CipherKernelTest, EmptyOneSymbolAndAroundABlock) {
  std::vector<Case> cases;
  std::uint64_t seed = 40;
  for (bool text : {false, true}) {
    for (bool expansion : {false, true}) {
      for (std::size_t bytes :
           {std::size_t{0}, std::size_t{1}, std::size_t{cipher::StreamCipher::kBlock - 1},
            std::size_t{cipher::StreamCipher::kBlock},
            std::size_t{cipher::StreamCipher::kBlock + 1}}) {
        cases.push_back({++seed, text, 20, 1, 3, expansion, false, bytes, 10, 2});
      }
    }
  }
  Run(cases);
}

INSTANTIATE_TEST_SUITE_P(Kernels, CipherKernelTest,
                         testing::Values(Kernel::Portable, Kernel::Avx2, Kernel::Avx512),
                         [](const testing::TestParamInfo<Kernel>& info) {
                           return std::string(cipher::KernelName(info.param));
                         });

// The symbol operations of the instances against the literal engine, symbol by symbol.
TEST(CipherReferenceTest, SymbolOperations) {
  for (bool text : {true, false}) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      test::TempDriveC drive;
      Case c{seed,
             text,
             3 + static_cast<int>(seed) * 3,
             1 + static_cast<int>(seed % 3),
             0,
             false,
             seed % 2 == 0,
             0};
      c.shift = static_cast<int>(seed * 11);
      const KeySet set = CaseKeySet(c);
      set.Write();
      ChooseFirstRecords(set, std::to_string(c.shift), false);
      ASSERT_TRUE(LoadSetupOf(text));
      auto& fast = Engine(text);
      auto literal = LiteralFor(set, text, c.shift);
      fast.PassCount = literal.PassCount;
      fast.WheelCount = literal.WheelCount;
      fast.StepCounters.fill(0);
      fast.Triggers = literal.Triggers;
      fast.Directions = literal.Directions;
      Generator g(seed);
      for (int i = 0; i < 500; ++i) {
        std::uint8_t symbol = static_cast<std::uint8_t>(g.Uniform(0, 255));
        fast.CurrentSymbol = literal.CurrentSymbol = symbol;
        switch (g.Uniform(0, 2)) {
          case 0:
            text ? cipher::EncryptTextSymbol(fast) : cipher::EncryptBinaryByte(fast);
            literal.Encrypt();
            break;
          case 1:
            text ? cipher::DecryptTextSymbol(fast) : cipher::DecryptBinaryByte(fast);
            literal.Decrypt();
            break;
          default:
            text ? cipher::AdvanceTextWheels(fast) : cipher::AdvanceBinaryWheels(fast);
            literal.Advance();
        }
        ASSERT_EQ(fast.CurrentSymbol, literal.CurrentSymbol) << "step " << i << " seed " << seed;
      }
      ExpectSameState(fast, literal, "symbol operations");
    }
  }
}

}  // namespace
}  // namespace corvane::cipher_test
