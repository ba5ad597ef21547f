// The fast engine against the literal one: same key sets, same files, same bytes, with every
// kernel; a kernel this CPU cannot run is skipped by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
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
#include "tests/cipher/kernel_tests.h"
#include "tests/cipher/key_fixture.h"
#include "tests/cipher/reference_cipher.h"
#include "tests/support/host_file.h"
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

std::string Describe(const Case& c) {
  return "seed " + std::to_string(c.seed) + (c.text ? " text" : " binary") + " wheels " +
         std::to_string(c.wheelCount) + " passes " + std::to_string(c.passCount) + " shift " +
         std::to_string(c.shift) + (c.expansion ? " expansion" : "") +
         (c.damaged ? " damaged" : "") + (c.foreign ? " foreign" : "") + " bytes " +
         std::to_string(c.plainBytes);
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

// What the literal engine leaves of a run: the step counters and the wheels in use, each
// wheel as it stands.
struct State {
  std::array<std::int32_t, 20> counters{};
  std::vector<std::vector<std::uint8_t>> wheels;
};

State StateOf(const reference::LiteralEngine& literal) {
  State state;
  state.counters = literal.StepCounters;
  const int used = literal.WheelCount < 20 ? literal.WheelCount : 20;
  state.wheels.assign(literal.Wheels.begin(), literal.Wheels.begin() + used);
  return state;
}

// The fast engine's state after a run against the literal engine's.
void ExpectSameState(const cipher::WheelEngine& fast, const State& literal,
                     const std::string& what) {
  for (std::size_t k = 0; k < literal.wheels.size(); ++k) {
    EXPECT_EQ(fast.StepCounters[k], literal.counters[k]) << what << " counter " << k;
    EXPECT_EQ(WheelAsItStands(fast, static_cast<int>(k)), literal.wheels[k])
        << what << " wheel " << k;
  }
}

// The bytes no encryption made that each case also decrypts: the signature, then noise.
std::vector<std::uint8_t> ForeignBytes(const Case& c) {
  Generator g(c.seed + 99);
  std::vector<std::uint8_t> out = g.Bytes(c.plainBytes);
  out.insert(out.begin(), cipher::kCryptSignature.begin(), cipher::kCryptSignature.end());
  return out;
}

// The literal engine's results for one case: the transfer file and the state after
// encrypting, and the plain bytes and the state after decrypting that file (0) and the
// foreign bytes (1).
struct Expected {
  std::vector<std::uint8_t> encrypted;
  bool rejected = false;
  State afterEncryption;
  std::array<std::vector<std::uint8_t>, 2> decrypted;
  std::array<State, 2> afterDecryption;
};

// A key set of the case in a drive C of its own, chosen as the file routines expect it.
struct CaseDrive {
  explicit CaseDrive(const Case& c) : set(CaseKeySet(c)) {
    set.Write();
    ChooseFirstRecords(set, std::to_string(c.shift), c.expansion);
  }
  test::TempDriveC drive;
  KeySet set;
};

Expected Literally(const Case& c) {
  CaseDrive d(c);
  Expected e;
  // The expansion table is the cipher setup's; the literal engine takes it as given.
  if (!LoadSetupOf(c.text)) throw std::runtime_error("no setup for " + Describe(c));
  const auto table = CurrentTable();
  auto literal = LiteralFor(d.set, c.text, c.shift);
  std::vector<reference::RejectedByte> rejected;
  e.encrypted = reference::LiteralEncryptFile(literal, c.text, PlainBytes(c), table, &rejected);
  e.rejected = !rejected.empty();
  e.afterEncryption = StateOf(literal);
  const std::array<std::vector<std::uint8_t>, 2> inputs{e.encrypted, ForeignBytes(c)};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    auto decrypting = LiteralFor(d.set, c.text, c.shift);
    e.decrypted[i] = reference::LiteralDecryptFile(decrypting, c.text, inputs[i], table);
    e.afterDecryption[i] = StateOf(decrypting);
  }
  return e;
}

// The literal engine's results travel from the test that computes them to the kernels' tests
// in a file of plain records: sizes as 32-bit numbers, then the bytes.
class Record {
 public:
  void Put(std::uint32_t n) { bytes_.append(reinterpret_cast<const char*>(&n), sizeof n); }
  void Put(const std::vector<std::uint8_t>& v) {
    Put(static_cast<std::uint32_t>(v.size()));
    bytes_.append(v.begin(), v.end());
  }
  void Put(const State& s) {
    for (std::int32_t counter : s.counters) Put(static_cast<std::uint32_t>(counter));
    Put(static_cast<std::uint32_t>(s.wheels.size()));
    for (const auto& wheel : s.wheels) Put(wheel);
  }
  void Put(const Expected& e) {
    Put(e.encrypted);
    Put(e.rejected ? 1u : 0u);
    Put(e.afterEncryption);
    for (std::size_t i = 0; i < 2; ++i) {
      Put(e.decrypted[i]);
      Put(e.afterDecryption[i]);
    }
  }

  explicit Record(std::string bytes = {}) : bytes_(std::move(bytes)) {}
  const std::string& Bytes() const { return bytes_; }
  bool AtEnd() const { return at_ == bytes_.size(); }

  std::uint32_t Number() {
    std::uint32_t n = 0;
    if (bytes_.size() - at_ < sizeof n) throw std::runtime_error("reference results cut short");
    std::memcpy(&n, bytes_.data() + at_, sizeof n);
    at_ += sizeof n;
    return n;
  }
  std::vector<std::uint8_t> Vector() {
    const std::uint32_t size = Number();
    if (bytes_.size() - at_ < size) throw std::runtime_error("reference results cut short");
    std::vector<std::uint8_t> v(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + size));
    at_ += size;
    return v;
  }
  State TakeState() {
    State s;
    for (std::int32_t& counter : s.counters) counter = static_cast<std::int32_t>(Number());
    s.wheels.resize(Number());
    for (auto& wheel : s.wheels) wheel = Vector();
    return s;
  }
  Expected TakeExpected() {
    Expected e;
    e.encrypted = Vector();
    e.rejected = Number() != 0;
    e.afterEncryption = TakeState();
    for (std::size_t i = 0; i < 2; ++i) {
      e.decrypted[i] = Vector();
      e.afterDecryption[i] = TakeState();
    }
    return e;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// The cases, in parts small enough that no single test bounds the parallel run.
struct Part {
  std::string name;
  std::vector<Case> cases;
};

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

const std::vector<Part>& Parts() {
  static const std::vector<Part> parts = [] {
    std::vector<Part> out;
    // Every wheel count from 3 to 20 with 1 to 3 passes, in each mode, with sound and with
    // damaged wheels; in parts of a few wheel counts (binary wheels, longer, in smaller ones).
    const struct {
      const char* name;
      bool text;
      bool damaged;
      std::uint64_t seedBase;
    } groups[] = {{"Binary", false, false, 1000},
                  {"Text", true, false, 2000},
                  {"DamagedBinary", false, true, 3000},
                  {"DamagedText", true, true, 4000}};
    for (const auto& group : groups) {
      const std::vector<Case> all = AllCounts(group.text, group.damaged, group.seedBase);
      const int width = group.text ? 6 : 3;
      for (int from = 3; from <= 20; from += width) {
        const int to = from + width - 1;
        Part part{
            std::string(group.name) + "Wheels" + std::to_string(from) + "To" + std::to_string(to),
            {}};
        for (const Case& c : all)
          if (c.wheelCount >= from && c.wheelCount <= to) part.cases.push_back(c);
        out.push_back(std::move(part));
      }
    }
    // Large and odd Shifts (the literal engine turns a wheel one place at a time), a
    // WheelCount above 20 and longer files crossing many blocks.
    out.push_back(
        {"LargeShiftsBinary",
         {{11, false, 20, 1, 254, false, false, 300}, {16, false, 7, 1, 256, false, false, 200}}});
    out.push_back({"LargeShiftsText",
                   {{12, true, 20, 1, 94, false, false, 300},
                    {13, true, 20, 1, 188, true, false, 200},
                    {17, true, 9, 1, 95, false, false, 200}}});
    out.push_back({"WheelCountAbove20",
                   {{14, false, 25, 2, 3, false, false, 900},
                    {15, true, 25, 1, 5, true, false, 900},
                    {20, false, 5, 1, 1, true, false, 3000}}});
    out.push_back({"LongBinaryFile", {{18, false, 20, 1, 1, false, false, 20000}}});
    out.push_back({"LongTextFile", {{19, true, 20, 1, 2, false, false, 20000}}});
    // Keys this large give runs of fillers longer than the engine's chain window (a part per
    // mode: each is long for the portable kernel).
    out.push_back({"LargeKeysBinary", {{21, false, 3, 1, 1, true, false, 40, 12000}}});
    out.push_back({"LargeKeysText", {{22, true, 4, 2, 1, true, false, 40, 12000}}});
    // Text wheels holding a byte from outside the alphabet.
    out.push_back({"ForeignWheelBytes",
                   {{23, true, 6, 2, 3, false, false, 3000, 2, 0, true},
                    {24, true, 20, 1, 1, true, false, 900, 2, 3, true}}});
    // Expansion over many stretches in which the slow wheels stand still (every trigger 2:
    // wheel k moves every 2^k steps), with fillers of typical length; and a first trigger
    // above 255, which the lanes of chains cannot count in bytes.
    out.push_back({"ExpansionAcrossTheSlowWheelsMoves",
                   {{31, false, 20, 1, 7, true, false, 3000, 10, 2},
                    {32, true, 20, 1, 7, true, false, 3000, 10, 2},
                    {33, false, 16, 2, 3, true, false, 2500, 10, 2},
                    {34, false, 20, 1, 5, true, false, 1500, 10, 300},
                    {35, true, 20, 1, 5, true, false, 1500, 10, 300}}});
    // The smallest files and those one symbol short of, at and past the engine's block.
    Part around{"EmptyOneSymbolAndAroundABlock", {}};
    std::uint64_t seed = 40;
    for (bool text : {false, true}) {
      for (bool expansion : {false, true}) {
        for (std::size_t bytes :
             {std::size_t{0}, std::size_t{1}, std::size_t{cipher::StreamCipher::kBlock - 1},
              std::size_t{cipher::StreamCipher::kBlock},
              std::size_t{cipher::StreamCipher::kBlock + 1}}) {
          around.cases.push_back({++seed, text, 20, 1, 3, expansion, false, bytes, 10, 2});
        }
      }
    }
    out.push_back(std::move(around));
    return out;
  }();
  return parts;
}

// Where the results of a part are kept between the tests of one run: the folder CTest gives
// the program's tests to share, if any.
std::optional<std::filesystem::path> ResultsFile(const std::string& part) {
  const char* shared = std::getenv("CORVANE_TEST_SHARED");
  if (!shared || !*shared) return std::nullopt;
  return std::filesystem::path(shared) / ("reference-" + part + ".bin");
}

// The literal engine's results for every case of a part: computed once, by the part's
// results test, and read by each kernel's test. A test run on its own computes them itself.
std::vector<Expected> ExpectedOf(const Part& part) {
  std::vector<Expected> out;
  if (auto file = ResultsFile(part.name); file && std::filesystem::exists(*file)) {
    Record record(test::ReadHostFile<std::string>(*file));
    while (!record.AtEnd()) out.push_back(record.TakeExpected());
    if (out.size() != part.cases.size())
      throw std::runtime_error("stale results in " + file->string());
    return out;
  }
  for (const Case& c : part.cases) out.push_back(Literally(c));
  return out;
}

// Computes the literal engine's results of a part for the kernels' tests (which CTest runs
// after it).
void ComputeResults(const Part& part) {
  const auto file = ResultsFile(part.name);
  if (!file) GTEST_SKIP() << "no folder shared between the tests: each computes its own";
  Record record;
  for (const Case& c : part.cases) record.Put(Literally(c));
  std::filesystem::create_directories(file->parent_path());
  const std::filesystem::path part_file = file->string() + ".part";
  std::ofstream(part_file, std::ios::binary | std::ios::trunc) << record.Bytes();
  std::filesystem::rename(part_file, *file);
  EXPECT_EQ(std::filesystem::file_size(*file), record.Bytes().size());
}

// The fast engine with one kernel against the literal engine's results: same key sets, same
// files, same bytes, same state.
void SameBytesAsTheLiteralEngine(const Part& part, Kernel kernel) {
  const std::vector<Expected> expected = ExpectedOf(part);
  for (std::size_t n = 0; n < part.cases.size(); ++n) {
    const Case& c = part.cases[n];
    const Expected& e = expected[n];
    const std::string what = Describe(c) + " " + cipher::KernelName(kernel);
    CaseDrive d(c);
    WriteOrThrow(kPlain, PlainBytes(c));
    test::ScriptedAnswers user;

    // Encryption.
    ASSERT_TRUE(LoadSetupOf(c.text)) << what;
    if (c.keyMax > 1000) {
      const auto table = CurrentTable();
      ASSERT_GT(*std::max_element(table.begin(), table.end()),
                static_cast<std::int32_t>(cipher::StreamCipher::kWindow))
          << what;
    }
    if (e.rejected) user.Ok("Errors Detected");
    ASSERT_TRUE(
        cipher::Tell(c.text ? cipher::EncryptTextFile(kPlain) : cipher::EncryptBinaryFile(kPlain)))
        << what;
    const auto encrypted =
        drive::ReadWholeFile(drive::kCryptDat).value_or(std::vector<std::uint8_t>{});
    ASSERT_EQ(encrypted, e.encrypted) << what;
    ExpectSameState(Engine(c.text), e.afterEncryption, what + " after encryption");

    // Decryption of the encrypted file and of bytes that no encryption made.
    const std::array<std::vector<std::uint8_t>, 2> inputs{encrypted, ForeignBytes(c)};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      WriteOrThrow(kDownload, inputs[i]);
      ASSERT_TRUE(LoadSetupOf(c.text)) << what;
      ASSERT_TRUE(cipher::Tell(c.text ? cipher::DecryptTextFile(kDownload)
                                      : cipher::DecryptBinaryFile(kDownload)))
          << what;
      ASSERT_EQ(drive::ReadWholeFile(kDownload).value_or(std::vector<std::uint8_t>{}),
                e.decrypted[i])
          << what << (i == 1 ? " (foreign bytes)" : "");
      ExpectSameState(Engine(c.text), e.afterDecryption[i], what + " after decryption");
    }
  }
}

// Each part: CipherReferenceResults.PART, then CipherReference.PART_KERNEL for every kernel.
[[maybe_unused]] const bool kRegistered = [] {
  for (const Part& part : Parts()) {
    RegisterFunctionTest(
        "CipherReferenceResults", part.name, [&part] { ComputeResults(part); }, __FILE__, __LINE__);
    RegisterKernelTests(
        "CipherReference", part.name,
        [&part](Kernel kernel) { SameBytesAsTheLiteralEngine(part, kernel); }, __FILE__, __LINE__);
  }
  return true;
}();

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
      ExpectSameState(fast, StateOf(literal), "symbol operations");
    }
  }
}

}  // namespace
}  // namespace corvane::cipher_test
