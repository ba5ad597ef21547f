#include "cipher/cipher_setup.h"

#include <array>
#include <cctype>
#include <limits>
#include <vector>

#include "cipher/expansion.h"
#include "cipher/wheel_engine.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/text_alphabet.h"

namespace corvane::cipher {

CipherSettingsData CipherSettings;
records::SchemeRecord SetupScheme;
records::ParameterRecord SetupParameters;

std::int32_t DecimalValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(value >= kLimit ? kLimit - 1 : value);
}

bool IsTextMode(std::string_view encryptionMode) {
  constexpr std::string_view kText = "text";
  if (encryptionMode.size() != kText.size()) return false;
  for (std::size_t i = 0; i < kText.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(encryptionMode[i])) != kText[i]) return false;
  return true;
}

namespace {

bool SetupFailure() {
  ui::SetCursor(ui::Cursor::Default);
  ui::MessageBox("Problem in Cryption Setup.", "Bad Setup", ui::MB_OK);
  return false;
}

struct ModeFiles {
  WheelEngine& engine;
  std::string wheelFile;
  std::string_view parameterFile;
  const std::string& parameterNumber;
};

bool LoadSetup(const ModeFiles& mode, const std::uint8_t* alphabet, int size) {
  WheelEngine& engine = mode.engine;
  engine.SetupReady = false;
  engine.SetAlphabet(alphabet, size);

  auto schemeBytes = records::ReadRecord(paths::kK2Dat, DecimalValue(CipherSettings.SchemeNumber),
                                         records::SchemeRecord::kSize);
  if (!schemeBytes) return SetupFailure();
  records::SchemeRecord scheme = records::SchemeRecord::Decode(*schemeBytes);
  // Fewer than three wheels or no pass at all cannot be undone or never ends: no key set
  // made by this program holds such a scheme.
  if (scheme.WheelCount < 3 || scheme.PassCount < 1) return SetupFailure();

  // Every wheel the scheme names must be whole in the wheel file.
  const int wheels = scheme.WheelCount < kMaxWheels ? scheme.WheelCount : kMaxWheels;
  std::vector<std::array<std::uint8_t, 256>> loaded(static_cast<std::size_t>(wheels));
  {
    drive::File file(mode.wheelFile, drive::OpenMode::Read);
    if (!file) return SetupFailure();
    for (int k = 0; k < wheels; ++k) {
      int w = scheme.WheelNumber[k];
      if (w < 1) return SetupFailure();
      std::span<std::uint8_t> out(loaded[k].data(), static_cast<std::size_t>(size));
      if (file.ReadAt(std::int64_t{w - 1} * size, out) != out.size()) return SetupFailure();
    }
  }
  SetupScheme = scheme;
  for (int k = 0; k < wheels; ++k) engine.LoadWheel(k, loaded[k].data(), scheme.StartOffset[k]);

  auto parameterBytes = records::ReadRecord(mode.parameterFile, DecimalValue(mode.parameterNumber),
                                            records::ParameterRecord::kSize);
  if (!parameterBytes) return SetupFailure();
  SetupParameters = records::ParameterRecord::Decode(*parameterBytes);
  BuildExpansionTable();
  engine.SetupReady = true;
  return true;
}

}  // namespace

bool LoadTextSetup() {
  return LoadSetup({TextEngine, records::TextWheelFile(CipherSettings.WheelSetName), paths::kK3Txt,
                    CipherSettings.TextParameterNumber},
                   records::kTextAlphabet.data(), records::kTextAlphabetSize);
}

bool LoadBinarySetup() {
  static constexpr auto kBytes = [] {
    std::array<std::uint8_t, 256> a{};
    for (int i = 0; i < 256; ++i) a[i] = static_cast<std::uint8_t>(i);
    return a;
  }();
  return LoadSetup({BinaryEngine, records::BinaryWheelFile(CipherSettings.WheelSetName),
                    paths::kK3Bin, CipherSettings.BinaryParameterNumber},
                   kBytes.data(), records::kBinaryAlphabetSize);
}

}  // namespace corvane::cipher
