/*
 * Builds the cipher tests' key sets from a seed and puts them where the cipher code reads them.
 * MakeKeySet draws every wheel, scheme and parameter from one Generator in a fixed order,
 * KeySet::Write stores the records on drive C, and ChooseFirstRecords points CipherSettings and
 * both engines' Shift at record 1 of each file. LiteralFor builds the slow reference engine from
 * the same in-memory set, and WheelAsItStands reads a fast engine's wheel back in rotation order,
 * so the two engines can be compared after a run.
 */
#include "tests/cipher/key_fixture.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "cipher/cipher_setup.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/text_alphabet.h"

namespace corvane::cipher_test {

std::uint64_t Generator::Next() {
  // The state advances by a fixed step and is then mixed; unsigned arithmetic wraps, so the
  // sequence is the same on every machine.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int Generator::Uniform(int lo, int hi) {
  // The modulus is the count of values in range: Uniform(0, 80) takes Next() % 81, then adds lo.
  // hi must not be below lo.
  return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
}

std::vector<std::uint8_t> Generator::Bytes(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  // Each byte is the top 8 bits of one Next().
  for (auto& b : out) b = static_cast<std::uint8_t>(Next() >> 56);
  return out;
}

std::vector<std::string> Names(std::string_view folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(drive::HostPath(folder)))
    out.push_back(entry.path().filename().string());
  // Sorted so that listings taken before and after a step compare equal whatever order the
  // directory gives.
  std::sort(out.begin(), out.end());
  return out;
}

void WriteOrThrow(std::string_view path, const std::vector<std::uint8_t>& bytes) {
  drive::File file(path, drive::OpenMode::CreateReplace);
  // A file that fails to open is never written, and any failing step throws.
  if (!file || !file.Write(bytes) || !file.Close()) throw std::runtime_error("cannot write a file");
}

namespace {

template <typename T>
void Shuffle(std::vector<T>& v, Generator& g) {
  // Each swap consumes one draw, so a vector of n elements uses n - 1 draws and every later draw
  // depends on n.
  for (int i = static_cast<int>(v.size()) - 1; i > 0; --i) std::swap(v[i], v[g.Uniform(0, i)]);
}

template <typename Record>
std::vector<std::uint8_t> Concat(const std::vector<Record>& records) {
  std::vector<std::uint8_t> out;
  for (const auto& r : records) {
    // Records are laid end to end with no separator, element 0 first, so element 0 is record 1.
    auto b = r.Encode();
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

}  // namespace

void KeySet::Write() const {
  records::WheelSetRecord set{name};
  // k1.dat holds one record naming the set; the wheel files are named from that same name.
  WriteOrThrow(drive::kK1Dat, set.Encode());
  WriteOrThrow(records::TextWheelFile(name), textWheels);
  WriteOrThrow(records::BinaryWheelFile(name), binaryWheels);
  WriteOrThrow(drive::kK2Dat, Concat(schemes));
  WriteOrThrow(drive::kK3Txt, Concat(textParameters));
  WriteOrThrow(drive::kK3Bin, Concat(binaryParameters));
}

KeySet MakeKeySet(std::uint64_t seed, int schemes, int parameters, bool keys) {
  Generator g(seed);
  KeySet set;
  // Each wheel's text shuffle is drawn before its binary shuffle; reordering these draws changes
  // every later record and the golden files.
  for (int w = 0; w < 20; ++w) {
    std::vector<std::uint8_t> text(records::kTextAlphabet.begin(), records::kTextAlphabet.end());
    Shuffle(text, g);
    set.textWheels.insert(set.textWheels.end(), text.begin(), text.end());
    std::vector<std::uint8_t> binary(256);
    for (int b = 0; b < 256; ++b) binary[b] = static_cast<std::uint8_t>(b);
    Shuffle(binary, g);
    set.binaryWheels.insert(set.binaryWheels.end(), binary.begin(), binary.end());
  }
  for (int s = 0; s < schemes; ++s) {
    records::SchemeRecord r;
    r.WheelCount = 20;
    r.PassCount = 1;
    std::vector<int> order(20);
    // Wheel numbers are 1 to 20, each used once per scheme.
    for (int i = 0; i < 20; ++i) order[i] = i + 1;
    Shuffle(order, g);
    for (int k = 0; k < 20; ++k) {
      r.WheelNumber[k] = static_cast<std::int16_t>(order[k]);
      r.StartOffset[k] = static_cast<std::int16_t>(g.Uniform(0, 80));
    }
    set.schemes.push_back(r);
  }
  auto makeParameters = [&](const char* prefix, std::vector<records::ParameterRecord>& out) {
    for (int p = 0; p < parameters; ++p) {
      records::ParameterRecord r;
      char name[16];
      // Names run TP0001, TP0002 and so on.
      std::snprintf(name, sizeof name, "%s%04d", prefix, p + 1);
      r.Name = name;
      for (int k = 0; k < 20; ++k) {
        r.Direction[k] = static_cast<std::int16_t>(g.Uniform(0, 1));
        r.Trigger[k] = static_cast<std::int16_t>(g.Uniform(1, 10));
      }
      // With keys false no draws are taken here, so the records after the first differ from a
      // keys-true set with the same seed.
      for (auto& key : r.Keys) key = static_cast<std::int16_t>(keys ? g.Uniform(1, 10) : 0);
      out.push_back(r);
    }
  };
  // Text parameters are drawn first, from the same continuing generator.
  makeParameters("TP", set.textParameters);
  makeParameters("BP", set.binaryParameters);
  return set;
}

void ChooseFirstRecords(const KeySet& set, const std::string& shift, bool expansion) {
  cipher::CipherSettings.WheelSetName = set.name;
  cipher::CipherSettings.SchemeNumber = "1";
  cipher::CipherSettings.TextParameterNumber = "1";
  cipher::CipherSettings.BinaryParameterNumber = "1";
  cipher::CipherSettings.ShiftRatio = shift;
  cipher::CipherSettings.UseExpansion = expansion ? 1 : 0;
  // Both engines get the shift directly, besides the ShiftRatio text.
  cipher::TextEngine.Shift = cipher::DecimalValue(shift);
  cipher::BinaryEngine.Shift = cipher::DecimalValue(shift);
}

bool LoadSetupOf(bool text) {
  return cipher::Tell(cipher::LoadSetupOfMode(text));
}

reference::LiteralEngine LiteralFor(const KeySet& set, bool text, std::int32_t shift) {
  reference::LiteralEngine e;
  // Only the first scheme and parameter records are used; the set must hold at least one of each.
  const auto& scheme = set.schemes[0];
  reference::LiteralSetup(e, text, text ? set.textWheels : set.binaryWheels, scheme);
  reference::LiteralStartRun(e, scheme, text ? set.textParameters[0] : set.binaryParameters[0]);
  // The shift comes from the caller, not from the records or CipherSettings.
  e.Shift = shift;
  return e;
}

std::vector<std::uint8_t> WheelAsItStands(const cipher::WheelEngine& engine, int k) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(engine.Size));
  for (int i = 0; i < engine.Size; ++i)
    out[i] = engine.Wheels[k][(i + engine.Offsets[k]) % engine.Size];
  return out;
}

}  // namespace corvane::cipher_test
