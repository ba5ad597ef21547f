/*
 * Turns the Create System inputs into a key set on disk. ValidateCreateInputs parses the number
 * boxes and the range captions into CreateSettings and gathers error sentences. GenerateKeySet
 * then writes the system name, the two wheel files of each wheel set, the scheme file and both
 * parameter files, and only last the wheel-set index, reporting progress in bytes against
 * CreateTotal. KeySetWriter records each path it writes, so a failed write removes all of them.
 * Random values come from RandomSource, while the wheel rotations come from the clock.
 */
#include "system/key_generation.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "platform/core/text.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/system_log.h"
#include "system/records/text_alphabet.h"

namespace corvane::system {
namespace {

// Characters, not bytes: the boxes count what the user sees.
std::size_t CharacterCount(std::string_view utf8) {
  // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx); "é" is C3 A9 and counts 1,
  // "ab" counts 2.
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The Prefix names files and must fill the 8-byte wheel-set record byte for byte, so it holds
// plain printable characters only, none that a file name cannot hold.
bool PrefixCharacterAllowed(unsigned char c) {
  // Control bytes, DEL and every byte of 0x80 or more are refused, so any non-ASCII letter fails;
  // after that, the nine signs below are refused.
  if (c < 0x20 || c >= 0x7F) return false;
  return std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) == std::string_view::npos;
}

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

template <std::size_t N>
void RotateLeft(std::array<std::uint8_t, N>& wheel, int count) {
  // The count is reduced modulo N, so a count of 2N + 3 rotates by 3.
  std::rotate(wheel.begin(), wheel.begin() + static_cast<std::size_t>(count) % N, wheel.end());
}

template <std::size_t N>
void Shuffle(std::array<std::uint8_t, N>& wheel, int swaps, const Rotations& rotations,
             RandomSource& random) {
  // Both indices come from Draw(1, last), so within those bounds no swap touches index 0; that
  // element moves only by the rotations.
  const int last = static_cast<int>(N) - 1;
  // Three rounds, each with `swaps` random swaps followed by a left rotation by r1, r2 and then
  // r3; a swap with i equal to j changes nothing.
  for (int r : {rotations.r1, rotations.r2, rotations.r3}) {
    for (int t = 0; t < swaps; ++t) {
      const int i = random.Draw(1, last);
      const int j = random.Draw(1, last);
      std::swap(wheel[i], wheel[j]);
    }
    RotateLeft(wheel, r);
  }
}

// The files of one run, so that a run that fails takes back what it wrote.
class KeySetWriter {
 public:
  bool Write(std::string_view winPath, std::span<const std::uint8_t> data) {
    // written_ gets only files written successfully; the path that failed is kept for the report.
    if (!drive::WriteWholeFile(winPath, data)) {
      failed_ = std::string(winPath);
      return false;
    }
    written_.emplace_back(winPath);
    return true;
  }
  bool Write(std::string_view winPath, std::string_view text) {
    // The bytes of the text alone, with no terminator.
    return Write(winPath, std::span<const std::uint8_t>(
                              reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // Removes every file of this run in the order written, without checking the removals, then
  // returns Ok false with the failed path.
  CreateResult Failure() {
    for (const auto& path : written_) drive::RemoveFile(path);
    written_.clear();
    return {false, failed_};
  }

 private:
  std::vector<std::string> written_;
  std::string failed_;
};

void Append(records::Bytes& out, const records::Bytes& record) {
  out.insert(out.end(), record.begin(), record.end());
}

}  // namespace

// Works like atoi, with a length cap: text longer than the box allows gives 0; leading white space
// and one sign are skipped; digits are read up to the first non-digit. " 42abc" gives 42, "-7"
// gives -7, and "" or "abc" give 0.
int ReadNumberBox(std::string_view text) {
  if (CharacterCount(text) > static_cast<std::size_t>(kNumberBoxMaxLength)) return 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
  return static_cast<int>(negative ? -value : value);
}

// Unknown captions fall back to Low, so a trigger range is never 0.
int TriggerRange(std::string_view caption) {
  if (core::EqualNoCase(caption, "Med")) return kRangeMed;
  if (core::EqualNoCase(caption, "High")) return kRangeHigh;
  return kRangeLow;
}

// "None" and unknown captions give 0, which GenerateParameterRecord turns into all-zero keys.
int KeyRange(std::string_view caption) {
  if (core::EqualNoCase(caption, "Low")) return kRangeLow;
  if (core::EqualNoCase(caption, "Med")) return kRangeMed;
  if (core::EqualNoCase(caption, "High")) return kRangeHigh;
  return 0;
}

// Trigger captions cycle Low, Med, High, Low; the match ignores case and the returned caption is
// spelled as here.
std::string NextTriggerCaption(std::string_view caption) {
  if (core::EqualNoCase(caption, "Low")) return "Med";
  if (core::EqualNoCase(caption, "Med")) return "High";
  if (core::EqualNoCase(caption, "High")) return "Low";
  return std::string(caption);
}

// Keys captions cycle None, Low, Med, High, None.
std::string NextKeysCaption(std::string_view caption) {
  if (core::EqualNoCase(caption, "None")) return "Low";
  if (core::EqualNoCase(caption, "Low")) return "Med";
  if (core::EqualNoCase(caption, "Med")) return "High";
  if (core::EqualNoCase(caption, "High")) return "None";
  return std::string(caption);
}

// Settings are filled before any check, so they are present even when Errors holds messages.
CreateValidation ValidateCreateInputs(const CreateInputs& in) {
  CreateValidation v;
  CreateSettings& s = v.Settings;
  std::string& e = v.Errors;

  s.SystemName = in.SystemName;
  s.WheelSets = ReadNumberBox(in.WheelSets);
  s.Schemes = ReadNumberBox(in.Schemes);
  s.TextRecords = ReadNumberBox(in.TextRecords);
  s.BinaryRecords = ReadNumberBox(in.BinaryRecords);
  s.Passes = ReadNumberBox(in.Passes);
  s.Prefix = in.Prefix;
  s.TextTriggerRange = TriggerRange(in.TextTrigger);
  s.TextKeyRange = KeyRange(in.TextKeys);
  s.BinaryTriggerRange = TriggerRange(in.BinaryTrigger);
  s.BinaryKeyRange = KeyRange(in.BinaryKeys);

  if (in.SystemName.empty()) e += "No System Name Entered Error.  ";
  // sysname.dat holds at most 31 bytes, which every reader takes whole: a name of more (the
  // box counts characters, and a letter outside ASCII takes 2 bytes or more) is refused.
  if (in.SystemName.size() > static_cast<std::size_t>(kSystemNameMaxBytes))
    e += "System Name is too long.  Define a System Name of 1 - 31 bytes (a letter with an "
         "accent takes 2).  ";
  if (!InRange(s.WheelSets, 1, kMaxWheelSets))
    e += "Invalid Number of Key Component 1 (must be in the range 1 - 99).  ";
  if (!InRange(s.Schemes, 1, kMaxRecords))
    e += "Invalid Number of Key Component 2 (must be in the range 1 - 9999).  ";
  if (!InRange(s.TextRecords, 1, kMaxRecords))
    e += "Invalid Number of Key Component 3 - Text (must be in the range 1 - 9999).  ";
  if (!InRange(s.BinaryRecords, 1, kMaxRecords))
    e += "Invalid Number of Key Component 3 - Binary (must be in the range 1 - 9999).  ";
  // Passes has no upper limit here beyond the box length and the clamp in ReadNumberBox.
  if (s.Passes < 1) e += "No Number of Passes provided.  ";
  // An empty Prefix passes the character check below, so it gets this message alone.
  if (in.Prefix.empty()) {
    e += "No Prefix Entered.  Define a Prefix from 1 - 6 characters.";
  } else if (CharacterCount(in.Prefix) > static_cast<std::size_t>(kMaxPrefixLength)) {
    e += "Prefix is too long.  Define a Prefix from 1 - 6 characters.";
  }
  // Checks bytes, while the length check above counts characters.
  if (!std::all_of(in.Prefix.begin(), in.Prefix.end(),
                   [](char c) { return PrefixCharacterAllowed(static_cast<unsigned char>(c)); }))
    e += "Prefix holds a character a file name cannot hold.  Define a Prefix of plain letters, "
         "digits and signs other than \\ / : * ? \" < > |.";
  return v;
}

Rotations RotationsAt(const core::LocalDateTime& t) {
  // At 13:45:20 this gives r1 = 78, r2 = 58 and r3 = 13.
  return {t.hour + t.minute + t.second, t.hour + t.minute, t.hour};
}

void ShuffleTextWheel(records::TextWheel& wheel, const Rotations& rotations, RandomSource& random) {
  Shuffle(wheel, 250, rotations, random);
}

void ShuffleBinaryWheel(records::BinaryWheel& wheel, const Rotations& rotations,
                        RandomSource& random) {
  Shuffle(wheel, 500, rotations, random);
}

CreateProgress::CreateProgress(std::int64_t total, Listener listener)
    : total_(total), listener_(std::move(listener)) {}

// The listener gets the running total after every Add; an empty listener is skipped.
void CreateProgress::Add(std::int64_t bytes) {
  done_ += bytes;
  if (listener_) listener_(done_, total_);
}

std::int64_t CreateTotal(const CreateSettings& s) {
  // With 20 wheel sets and 1000 of each record, this is 140000 + 104000 + 110000 + 110000 =
  // 464000.
  return 7000LL * s.WheelSets + 104LL * s.Schemes + 110LL * s.TextRecords + 110LL * s.BinaryRecords;
}

std::string WheelSetName(std::string_view prefix, int n) {
  char digits[8];
  // Two digits from n % 100: n = 7 with prefix "Jw" gives "Jw07". A prefix of 6 characters plus 2
  // digits fills the 8-byte record.
  std::snprintf(digits, sizeof digits, "%02d", n % 100);
  return std::string(prefix) + digits;
}

WheelSet GenerateWheelSet(int n, std::string_view prefix, int passes, RandomSource& random,
                          CreateProgress& progress) {
  WheelSet set;
  set.Name = WheelSetName(prefix, n);
  // The record is counted here, before the index it belongs to is written.
  progress.Add(records::WheelSetRecord::kSize);
  set.TextWheels.reserve(records::kTextWheelFileSize);
  set.BinaryWheels.reserve(records::kBinaryWheelFileSize);
  for (int w = 0; w < records::kWheelsPerSet; ++w) {
    records::TextWheel text = records::kTextAlphabet;
    records::BinaryWheel binary;
    // The binary wheel starts as 0, 1, 2 and onward, one entry per symbol.
    for (int b = 0; b < records::kBinaryAlphabetSize; ++b) binary[b] = static_cast<std::uint8_t>(b);
    // Each pass shuffles the result of the one before, and reads the clock again for its
    // rotations.
    for (int p = 0; p < passes; ++p) {
      ShuffleTextWheel(text, RotationsAt(core::Now()), random);
      ShuffleBinaryWheel(binary, RotationsAt(core::Now()), random);
    }
    // The wheels are appended in wheel order, so each file holds every wheel of the set one after
    // another.
    set.TextWheels.insert(set.TextWheels.end(), text.begin(), text.end());
    set.BinaryWheels.insert(set.BinaryWheels.end(), binary.begin(), binary.end());
    progress.Add(records::kTextAlphabetSize + records::kBinaryAlphabetSize);
  }
  return set;
}

records::SchemeRecord GenerateScheme(RandomSource& random) {
  records::SchemeRecord s;
  s.WheelCount = records::kWheelsPerSet;
  s.PassCount = 1;
  // When Draw(1, 100) is 50 or more the offset comes from Draw(1, 80); otherwise it is 0.
  for (auto& offset : s.StartOffset)
    offset = static_cast<std::int16_t>(random.Draw(1, 100) >= 50 ? random.Draw(1, 80) : 0);
  std::array<std::int16_t, records::kWheelsPerSet> order;
  // The order starts as 1 to kWheelsPerSet. The swaps skip index 0, and rotating by 5 moves the
  // first five entries to the end, which needs at least 5 wheels.
  for (int k = 0; k < records::kWheelsPerSet; ++k) order[k] = static_cast<std::int16_t>(k + 1);
  for (int t = 0; t < 250; ++t) {
    const int i = random.Draw(1, records::kWheelsPerSet - 1);
    const int j = random.Draw(1, records::kWheelsPerSet - 1);
    std::swap(order[i], order[j]);
  }
  std::rotate(order.begin(), order.begin() + 5, order.end());
  s.WheelNumber = order;
  return s;
}

records::ParameterRecord GenerateParameterRecord(int n, std::string_view letters, int triggerRange,
                                                 int keyRange, RandomSource& random) {
  records::ParameterRecord p;
  char digits[8];
  // Letters plus four digits: n = 42 with "TP" gives "TP0042".
  std::snprintf(digits, sizeof digits, "%04d", n % 10000);
  p.Name = std::string(letters) + digits;
  for (auto& direction : p.Direction)
    direction = static_cast<std::int16_t>(random.Draw(1, 50) <= 24 ? 1 : 0);
  for (auto& trigger : p.Trigger) trigger = static_cast<std::int16_t>(random.Draw(1, triggerRange));
  // A key range of 0, from "None", gives all-zero keys.
  for (auto& key : p.Keys)
    key = static_cast<std::int16_t>(keyRange > 0 ? random.Draw(1, keyRange) : 0);
  return p;
}

CreateResult GenerateKeySet(const CreateSettings& s, RandomSource& random,
                            const CreateCallbacks& callbacks) {
  // An empty Status callback is skipped.
  auto status = [&](std::string_view text) {
    if (callbacks.Status) callbacks.Status(text);
  };
  CreateProgress progress(CreateTotal(s), callbacks.Progress);
  KeySetWriter out;

  // The name file is written first and the files below follow, so a later failure removes it too.
  if (!out.Write(drive::kSysnameDat, s.SystemName)) return out.Failure();

  status("Creating Key Component 1");
  records::Bytes k1;
  // The index is built in memory while the wheel files are written, and written to disk only last.
  k1.reserve(records::WheelSetRecord::kSize * static_cast<std::size_t>(s.WheelSets));
  for (int n = 1; n <= s.WheelSets; ++n) {
    WheelSet set = GenerateWheelSet(n, s.Prefix, s.Passes, random, progress);
    Append(k1, records::WheelSetRecord{set.Name}.Encode());
    // Both wheel files of a set are written as soon as it is made; a failure removes every file
    // written so far.
    if (!out.Write(records::TextWheelFile(set.Name), set.TextWheels) ||
        !out.Write(records::BinaryWheelFile(set.Name), set.BinaryWheels))
      return out.Failure();
  }

  status("Creating Key Component 2");
  records::Bytes k2;
  k2.reserve(records::SchemeRecord::kSize * static_cast<std::size_t>(s.Schemes));
  for (int n = 1; n <= s.Schemes; ++n) {
    Append(k2, GenerateScheme(random).Encode());
    progress.Add(records::SchemeRecord::kSize);
  }
  if (!out.Write(drive::kK2Dat, k2)) return out.Failure();

  struct ParameterFile {
    const char* status;
    std::string_view path;
    const char* letters;
    int count, triggerRange, keyRange;
  };
  // The text and binary parameter files go through the same loop, differing only in status text,
  // path, name letters, count and ranges.
  const ParameterFile parameterFiles[] = {
      {"Creating Key Component 3 - Text", drive::kK3Txt, "TP", s.TextRecords, s.TextTriggerRange,
       s.TextKeyRange},
      {"Creating Key Component 3 - Binary", drive::kK3Bin, "BP", s.BinaryRecords,
       s.BinaryTriggerRange, s.BinaryKeyRange},
  };
  for (const auto& file : parameterFiles) {
    status(file.status);
    records::Bytes data;
    data.reserve(records::ParameterRecord::kSize * static_cast<std::size_t>(file.count));
    for (int n = 1; n <= file.count; ++n) {
      Append(data,
             GenerateParameterRecord(n, file.letters, file.triggerRange, file.keyRange, random)
                 .Encode());
      progress.Add(records::ParameterRecord::kSize);
    }
    if (!out.Write(file.path, data)) return out.Failure();
  }

  // Last: from here on the key set counts as installed, and it is whole.
  if (!out.Write(drive::kK1Dat, k1)) return out.Failure();

  // Logged only after every file is written, so a failed run leaves no entry; the result of the
  // log append is not checked.
  records::AppendLogEntry("New System Created");
  return {true, {}};
}

}  // namespace corvane::system
