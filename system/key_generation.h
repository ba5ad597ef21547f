// Key generation for Create System: the checks of the window's inputs, the random wheels,
// schemes and parameter records, and the run that writes a whole key set. No windows here:
// the window reads its boxes into CreateInputs and shows what comes back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/clock.h"
#include "system/random_source.h"
#include "system/records/key_records.h"

namespace corvane::system {

inline constexpr int kMaxWheelSets = 99;
inline constexpr int kMaxRecords = 9999;
inline constexpr int kMaxPrefixLength = 6;
// Longest texts the boxes take: the system name (in bytes, as sysname.dat holds it; the box
// stops typing at as many characters), and each number box.
inline constexpr int kSystemNameMaxBytes = 31;
inline constexpr int kNumberBoxMaxLength = 7;

// The trigger ranges of the Trigger captions and the key ranges of the Keys captions
// ("None" is 0: all keys 0).
inline constexpr int kRangeLow = 10;
inline constexpr int kRangeMed = 50;
inline constexpr int kRangeHigh = 99;

// What the window's boxes and buttons hold, as typed.
struct CreateInputs {
  std::string SystemName;     // Edit1
  std::string WheelSets;      // Edit2
  std::string Prefix;         // Edit6
  std::string Passes;         // Edit7
  std::string Schemes;        // Edit3
  std::string TextRecords;    // Edit4
  std::string BinaryRecords;  // Edit5
  std::string TextTrigger;    // Button3
  std::string TextKeys;       // Button4
  std::string BinaryTrigger;  // Button5
  std::string BinaryKeys;     // Button6
};

// The inputs as the run uses them.
struct CreateSettings {
  std::string SystemName;
  int WheelSets = 0;
  std::string Prefix;
  int Passes = 0;
  int Schemes = 0;
  int TextRecords = 0;
  int BinaryRecords = 0;
  int TextTriggerRange = kRangeLow;
  int TextKeyRange = 0;
  int BinaryTriggerRange = kRangeLow;
  int BinaryKeyRange = 0;
};

struct CreateValidation {
  std::string Errors;  // every failed check's text, in order; empty when all passed
  CreateSettings Settings;
  bool Ok() const { return Errors.empty(); }
};

// Runs every check in order and collects the text of each one that fails.
CreateValidation ValidateCreateInputs(const CreateInputs& inputs);

// A number box's value: the decimal number at the start of the text, after optional blanks
// and a sign ("12abc" is 12, "x5" is 0). A text longer than a number box holds is 0.
int ReadNumberBox(std::string_view text);

// Ranges of the Trigger and Keys captions (compared without regard to case). A caption the
// window never shows counts as "Low" for a trigger and "None" for keys.
int TriggerRange(std::string_view caption);
int KeyRange(std::string_view caption);
// The caption after a click: Low, Med, High, Low... and None, Low, Med, High, None...;
// any other caption stays.
std::string NextTriggerCaption(std::string_view caption);
std::string NextKeysCaption(std::string_view caption);

// The single left rotations of the three rounds of one shuffle pass.
struct Rotations {
  int r1 = 0;
  int r2 = 0;
  int r3 = 0;
  bool operator==(const Rotations&) const = default;
};
// r1 = h + m + s, r2 = h + m, r3 = h of the time of day.
Rotations RotationsAt(const core::LocalDateTime& time);

// One pass of three rounds: random swaps among positions 1 to the end (position 0 never takes
// part), then a left rotation by r1, r2, r3.
void ShuffleTextWheel(records::TextWheel& wheel, const Rotations& rotations, RandomSource& random);
void ShuffleBinaryWheel(records::BinaryWheel& wheel, const Rotations& rotations,
                        RandomSource& random);

// Bytes done of a run against its total, reported to the window after every step.
class CreateProgress {
 public:
  using Listener = std::function<void(std::int64_t done, std::int64_t total)>;
  CreateProgress(std::int64_t total, Listener listener);
  void Add(std::int64_t bytes);
  std::int64_t Done() const { return done_; }
  std::int64_t Total() const { return total_; }

 private:
  std::int64_t total_;
  std::int64_t done_ = 0;
  Listener listener_;
};

// The gauge's total: 7000 per wheel set (not the 7008 it adds), 104 per scheme, 110 per
// parameter record.
std::int64_t CreateTotal(const CreateSettings& settings);

// Prefix followed by n in two digits.
std::string WheelSetName(std::string_view prefix, int n);

// One wheel set made in memory: its name and the contents of its two wheel files.
struct WheelSet {
  std::string Name;
  records::Bytes TextWheels;    // 20 x 94
  records::Bytes BinaryWheels;  // 20 x 256
};
// Wheel set n: each of the 20 wheel pairs starts from its alphabet and gets `passes` passes,
// each pass reading the clock before the text shuffle and again before the binary shuffle.
WheelSet GenerateWheelSet(int n, std::string_view prefix, int passes, RandomSource& random,
                          CreateProgress& progress);

records::SchemeRecord GenerateScheme(RandomSource& random);

// Parameter record n named `letters` + n in four digits; keyRange 0 gives all keys 0.
records::ParameterRecord GenerateParameterRecord(int n, std::string_view letters, int triggerRange,
                                                 int keyRange, RandomSource& random);

struct CreateCallbacks {
  std::function<void(std::string_view)> Status;  // names the step being written
  CreateProgress::Listener Progress;
};

struct CreateResult {
  bool Ok = false;
  std::string FailedFile;  // the Windows path that could not be written whole
};

// Writes the whole key set into the system folder and logs "New System Created". Each file
// is written whole (temporary file, then rename); k1.dat, which makes the key set count as
// installed, is written last. When a file fails, the files of this run already written are
// removed again and nothing is logged, so no half key set is left in place.
CreateResult GenerateKeySet(const CreateSettings& settings, RandomSource& random,
                            const CreateCallbacks& callbacks);

}  // namespace corvane::system
