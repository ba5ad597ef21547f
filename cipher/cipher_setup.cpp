/*
 * Loads the key components the user chose into a wheel engine. LoadSetupRecords sets the engine's
 * alphabet, reads the scheme record, reads every wheel the scheme names and then the parameter
 * record. LoadFileSetup runs it with the module's CipherSettings, keeps the records in SetupScheme
 * and SetupParameters and builds the expansion table. SetupReady is cleared first and set only at
 * the end, so a failure or a thrown read error leaves the engine marked not ready.
 */
#include "cipher/cipher_setup.h"

#include <array>
#include <cctype>
#include <limits>
#include <vector>

#include "cipher/expansion.h"
#include "cipher/wheel_engine.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/text_alphabet.h"

namespace corvane::cipher {

CipherSettingsData CipherSettings;
records::SchemeRecord SetupScheme;
records::ParameterRecord SetupParameters;

// Digits are clamped at 2^31 so a long run of digits cannot overflow. For example, "-3000000000"
// gives -2147483648 and "3000000000" gives 2147483647.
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

// Compared letter by letter in lower case, so "TEXT" matches; a different length, such as "Texts",
// fails at once.
bool IsTextMode(std::string_view encryptionMode) {
  constexpr std::string_view kText = "text";
  if (encryptionMode.size() != kText.size()) return false;
  for (std::size_t i = 0; i < kText.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(encryptionMode[i])) != kText[i]) return false;
  return true;
}

namespace {

// The caller tells the user (CryptProblem::SetupFailed).
std::nullopt_t SetupFailure() {
  return std::nullopt;
}

// The identity table of all 256 byte values, used as the binary alphabet.
constexpr auto kByteValues = [] {
  std::array<std::uint8_t, 256> a{};
  for (int i = 0; i < 256; ++i) a[i] = static_cast<std::uint8_t>(i);
  return a;
}();

CryptOutcome LoadFileSetup(WheelEngine& engine, bool text) {
  engine.SetupReady = false;
  auto loaded = LoadSetupRecords(
      engine, {CipherSettings.WheelSetName, CipherSettings.SchemeNumber,
               text ? CipherSettings.TextParameterNumber : CipherSettings.BinaryParameterNumber,
               text, /*AllWheels=*/false, &SetupScheme});
  if (!loaded) return Failure(CryptProblem::SetupFailed);
  SetupParameters = loaded->Parameters;
  BuildExpansionTable();
  engine.SetupReady = true;
  return {};
}

}  // namespace

std::optional<SetupRecords> LoadSetupRecords(WheelEngine& engine, const SetupChoice& choice) {
  const int size = choice.Text ? records::kTextAlphabetSize : records::kBinaryAlphabetSize;
  // The alphabet is set before anything is read, so it stays changed even when the setup then
  // fails.
  engine.SetAlphabet(choice.Text ? records::kTextAlphabet.data() : kByteValues.data(), size);

  auto schemeBytes = records::ReadRecord(drive::kK2Dat, DecimalValue(choice.SchemeNumber),
                                         records::SchemeRecord::kSize);
  if (!schemeBytes) return SetupFailure();
  SetupRecords out;
  out.Scheme = records::SchemeRecord::Decode(*schemeBytes);
  const records::SchemeRecord& scheme = out.Scheme;
  // No pass at all would send the plain text out as it is, and fewer than three wheels in use
  // cannot be undone: no key set made by this program holds such a scheme.
  if (scheme.PassCount < 1 || (!choice.AllWheels && scheme.WheelCount < 3)) return SetupFailure();

  // Every wheel the scheme names must be whole in the wheel file.
  const int wheels = choice.AllWheels                 ? kMaxWheels
                     : scheme.WheelCount < kMaxWheels ? scheme.WheelCount
                                                      : kMaxWheels;
  const std::string wheelFile = choice.Text
                                    ? records::TextWheelFile(std::string(choice.WheelSetName))
                                    : records::BinaryWheelFile(std::string(choice.WheelSetName));
  // Wheels are read into this buffer first, so the engine gets no wheel unless all of them were
  // read whole.
  std::vector<std::array<std::uint8_t, 256>> loaded(static_cast<std::size_t>(wheels));
  {
    drive::File file(wheelFile, drive::OpenMode::Read);
    if (!file) return SetupFailure();
    for (int k = 0; k < wheels; ++k) {
      int w = scheme.WheelNumber[k];
      // Wheel numbers start at 1; wheel w lies at offset (w-1)*size, e.g. wheel 3 of a 256-symbol
      // alphabet starts at byte 512.
      if (w < 1) return SetupFailure();
      std::span<std::uint8_t> out(loaded[k].data(), static_cast<std::size_t>(size));
      const std::size_t got = file.ReadAt(std::int64_t{w - 1} * size, out);
      // A wheel the disk fails to give is no missing wheel: the file is named.
      if (file.ReadFailed()) throw drive::ReadError(wheelFile);
      if (got != out.size()) return SetupFailure();
    }
  }
  // Handed out before the parameter record is read, so the caller keeps the scheme even if that
  // record fails.
  if (choice.LoadedScheme) *choice.LoadedScheme = scheme;
  for (int k = 0; k < wheels; ++k) engine.LoadWheel(k, loaded[k].data(), scheme.StartOffset[k]);

  // Text mode reads its parameter record from kK3Txt, binary mode from kK3Bin.
  auto parameterBytes =
      records::ReadRecord(choice.Text ? drive::kK3Txt : drive::kK3Bin,
                          DecimalValue(choice.ParameterNumber), records::ParameterRecord::kSize);
  if (!parameterBytes) return SetupFailure();
  out.Parameters = records::ParameterRecord::Decode(*parameterBytes);
  return out;
}

CryptOutcome LoadTextSetup(WheelEngine& engine) {
  return LoadFileSetup(engine, true);
}

CryptOutcome LoadBinarySetup(WheelEngine& engine) {
  return LoadFileSetup(engine, false);
}

CryptOutcome LoadSetupOfMode(bool text) {
  return text ? LoadTextSetup(TextEngine) : LoadBinarySetup(BinaryEngine);
}

}  // namespace corvane::cipher
