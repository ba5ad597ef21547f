// Key generation without the window: input checks, the random source, wheels, schemes,
// parameter records and the run that writes a key set.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <set>

#include "platform/core/clock.h"
#include "platform/drive/known_paths.h"
#include "system/key_generation.h"
#include "system/random_source.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"
#include "system/records/system_log.h"
#include "system/records/text_alphabet.h"
#include "tests/support/temp_drive.h"

using namespace corvane;
using system::RandomSource;
namespace fs = std::filesystem;

namespace {

// Every byte of the seed is set to n, so two sources seeded with the same n give the same stream;
// the tests compare two runs by giving each a fresh source from the same n.
RandomSource Seeded(std::uint8_t n) {
  RandomSource::Seed seed{};
  seed.fill(n);
  return RandomSource::FromSeedForTests(seed);
}

// Inputs that pass every check; each validation case changes one or two fields of them. As
// SettingsCarryTheNumbersAndRanges shows, the order is system name, wheel sets, prefix, passes,
// schemes, text records, binary records, then the text trigger, text key, binary trigger and
// binary key range words.
system::CreateInputs ValidInputs() {
  return {"Test", "20", "Jw", "1", "1000", "1000", "1000", "Low", "None", "Low", "None"};
}

// Builds settings directly, without validation, always with one pass; the four range fields keep
// whatever CreateSettings gives them unless a test sets them.
system::CreateSettings Settings(int w, int s, int t, int b, std::string prefix = "Jw") {
  system::CreateSettings settings;
  settings.SystemName = "Test";
  settings.WheelSets = w;
  settings.Prefix = std::move(prefix);
  settings.Passes = 1;
  settings.Schemes = s;
  settings.TextRecords = t;
  settings.BinaryRecords = b;
  return settings;
}

template <class Wheel>
bool IsPermutationOf(const Wheel& wheel, const Wheel& alphabet) {
  return std::is_permutation(wheel.begin(), wheel.end(), alphabet.begin(), alphabet.end());
}

// The starting binary wheel: entry i holds i, so a shuffle of it must stay a permutation of 0 to
// 255.
records::BinaryWheel Identity() {
  records::BinaryWheel w;
  std::iota(w.begin(), w.end(), 0);
  return w;
}

// Sorted, so comparisons do not depend on the order in which the directory lists its entries.
std::vector<std::string> FilesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The date is fixed and only the time of day varies, because the rotations the tests check follow
// from the hour, minute and second.
core::LocalDateTime At(int h, int m, int s) {
  return {2026, 3, 5, h, m, s};
}

}  // namespace

// Draw's bounds are inclusive: Draw(3, 9) gives seven values, and each one is counted at d - 3
// into seen[0..6].
TEST(CreateRandomSource, DrawsCoverTheirRangeAndStayInIt) {
  RandomSource random;
  std::array<int, 7> seen{};
  for (int i = 0; i < 7000; ++i) {
    int d = random.Draw(3, 9);
    ASSERT_GE(d, 3);
    ASSERT_LE(d, 9);
    ++seen[d - 3];
  }
  // Each of 7 values is expected 1000 times; a biased or stuck draw falls far outside this.
  for (int count : seen) {
    EXPECT_GT(count, 800);
    EXPECT_LT(count, 1200);
  }
  EXPECT_EQ(random.Draw(5, 5), 5);
  // This call is made for its span of 2^32 values, which is more than an int can count; its result
  // is ignored.
  int wide = random.Draw(INT_MIN, INT_MAX);  // the widest range has no room for a bias check
  (void)wide;
}

// The same seed must repeat the stream and a different seed must change it, over more draws than
// one block.
TEST(CreateRandomSource, SeedsRepeatOnlyWhenGivenTheSameSeed) {
  RandomSource a = Seeded(1), b = Seeded(1), c = Seeded(2);
  std::vector<std::uint32_t> va, vb, vc;
  for (int i = 0; i < 2000; ++i) {  // past one block of the stream
    va.push_back(a.Next32());
    vb.push_back(b.Next32());
    vc.push_back(c.Next32());
  }
  EXPECT_EQ(va, vb);
  EXPECT_NE(va, vc);

  RandomSource os1, os2;  // keyed from the operating system: never alike
  std::vector<std::uint32_t> o1, o2;
  for (int i = 0; i < 8; ++i) {
    o1.push_back(os1.Next32());
    o2.push_back(os2.Next32());
  }
  EXPECT_NE(o1, o2);
}

// Leading blanks and a plus or minus sign are accepted, reading stops at the first non-digit, and
// text with no leading number gives 0. Seven digits (9999999) read whole, while eight (12345678)
// give 0.
TEST(CreateInputs, NumberBoxesReadTheNumberAtTheStart) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"12abc", 12},   {"5x", 5},   {"x5", 0},  {"", 0},
               {"  7", 7},      {"\t+4", 4}, {"-3", -3}, {"9999999", 9999999},
               {"12345678", 0}, {"1 2", 1}};
  for (const auto& c : cases) EXPECT_EQ(system::ReadNumberBox(c.text), c.value) << c.text;
}

// Each case edits valid inputs and expects the exact joined error text. When several faults are
// present their messages follow one another, for example the too-long message before the
// bad-character message for abc:efg, so every check runs instead of stopping at the first.
TEST(CreateInputs, RangesAndPrefixes) {
  const std::string kBadChar =
      "Prefix holds a character a file name cannot hold.  Define a Prefix of plain letters, "
      "digits and signs other than \\ / : * ? \" < > |.";
  const std::string kTooLong = "Prefix is too long.  Define a Prefix from 1 - 6 characters.";
  const std::string kNameTooLong =
      "System Name is too long.  Define a System Name of 1 - 31 bytes (a letter with an accent "
      "takes 2).  ";
  const struct {
    void (*change)(system::CreateInputs&);
    std::string errors;
  } cases[] = {
      {[](auto&) {}, ""},
      {[](auto& in) { in.WheelSets = "0"; },
       "Invalid Number of Key Component 1 (must be in the range 1 - 99).  "},
      {[](auto& in) { in.WheelSets = "100"; },
       "Invalid Number of Key Component 1 (must be in the range 1 - 99).  "},
      {[](auto& in) { in.Schemes = "10000"; },
       "Invalid Number of Key Component 2 (must be in the range 1 - 9999).  "},
      {[](auto& in) { in.TextRecords = "x5"; },
       "Invalid Number of Key Component 3 - Text (must be in the range 1 - 9999).  "},
      {[](auto& in) { in.BinaryRecords = "-1"; },
       "Invalid Number of Key Component 3 - Binary (must be in the range 1 - 9999).  "},
      {[](auto& in) { in.Passes = "0"; }, "No Number of Passes provided.  "},
      {[](auto& in) {
         // The top of every range is accepted: 99 wheel sets and 9999 of each kind of record.
         in.WheelSets = "99";
         in.Schemes = in.TextRecords = in.BinaryRecords = "9999";
       },
       ""},
      {[](auto& in) { in.WheelSets = "5x"; }, ""},
      {[](auto& in) { in.Prefix = ""; },
       "No Prefix Entered.  Define a Prefix from 1 - 6 characters."},
      {[](auto& in) { in.Prefix = "Abcdefg"; }, kTooLong},
      {[](auto& in) { in.Prefix = "Abcdef"; }, ""},
      {[](auto& in) { in.Prefix = "a\\b"; }, kBadChar},
      {[](auto& in) { in.Prefix = "C:"; }, kBadChar},
      {[](auto& in) { in.Prefix = "a/b"; }, kBadChar},
      {[](auto& in) { in.Prefix = "a\tb"; }, kBadChar},
      {[](auto& in) { in.Prefix = "K\xc3\xa9"; }, kBadChar},  // a letter outside plain ASCII
      {[](auto& in) { in.Prefix = "abc:efg"; }, kTooLong + kBadChar},
      {[](auto& in) {
         // An empty system name and a bad prefix are both reported, the name's message first.
         in.SystemName = "";
         in.Prefix = "a|b";
       },
       "No System Name Entered Error.  " + kBadChar},
      {[](auto& in) { in.SystemName = std::string(31, 'n'); }, ""},
      {[](auto& in) { in.SystemName = std::string(32, 'n'); }, kNameTooLong},
      // sysname.dat holds 31 bytes: 15 letters with accents and one plain one fit, 16 do not.
      {[](auto& in) {
         // 15 two-byte letters make 30 bytes, and the plain n brings the total to 31, which is
         // exactly the limit.
         in.SystemName.clear();
         for (int i = 0; i < 15; ++i) in.SystemName += "\xC3\xA9";
         in.SystemName += "n";
       },
       ""},
      {[](auto& in) {
         // 16 two-byte letters make 32 bytes, one over the limit, even though they are only 16
         // characters.
         in.SystemName.clear();
         for (int i = 0; i < 16; ++i) in.SystemName += "\xC3\xA9";
       },
       kNameTooLong},
      {[](auto& in) {
         // 31 accented letters are within 31 characters but take 62 bytes, which shows the limit
         // counts bytes and not characters.
         in.SystemName.clear();
         for (int i = 0; i < 31; ++i) in.SystemName += "\xC3\xA9";
       },
       kNameTooLong},
  };
  for (const auto& c : cases) {
    // Each case starts from fresh valid inputs, so no change carries over into the next case.
    system::CreateInputs in = ValidInputs();
    c.change(in);
    EXPECT_EQ(system::ValidateCreateInputs(in).Errors, c.errors)
        << in.Prefix << " " << in.WheelSets;
  }
}

// " 7" and "3x" read as 7 and 3 by the leading-number rule. Range words match in any case: med
// gives 50, HIGH and High give 99, Low gives 10 and None gives 0.
TEST(CreateInputs, SettingsCarryTheNumbersAndRanges) {
  system::CreateInputs in{"Name", " 7", "Pq", "3x", "11", "12", "13", "med", "HIGH", "High", "Low"};
  auto v = system::ValidateCreateInputs(in);
  ASSERT_TRUE(v.Ok()) << v.Errors;
  const auto& s = v.Settings;
  EXPECT_EQ(s.SystemName, "Name");
  EXPECT_EQ(s.Prefix, "Pq");
  EXPECT_EQ(std::vector({s.WheelSets, s.Passes, s.Schemes, s.TextRecords, s.BinaryRecords}),
            std::vector({7, 3, 11, 12, 13}));
  EXPECT_EQ(
      std::vector({s.TextTriggerRange, s.TextKeyRange, s.BinaryTriggerRange, s.BinaryKeyRange}),
      std::vector({50, 99, 99, 10}));
  EXPECT_EQ(system::KeyRange("None"), 0);
  EXPECT_EQ(system::TriggerRange("Low"), 10);
}

// With the rotations left at {} only the swaps act: position 0 keeps its entry, yet each of 20
// shuffles from one source differs from the alphabet and is still a permutation of it.
TEST(CreateWheels, ShufflesArePermutationsThatNeverSwapPositionZero) {
  RandomSource random = Seeded(3);
  for (int round = 0; round < 20; ++round) {
    records::TextWheel text = records::kTextAlphabet;
    records::BinaryWheel binary = Identity();
    system::ShuffleTextWheel(text, {}, random);
    system::ShuffleBinaryWheel(binary, {}, random);
    // Without rotations only the swaps act, and they leave position 0 alone.
    EXPECT_EQ(text[0], records::kTextAlphabet[0]);
    EXPECT_EQ(binary[0], 0);
    EXPECT_NE(text, records::kTextAlphabet);
    EXPECT_NE(binary, Identity());
    EXPECT_TRUE(IsPermutationOf(text, records::kTextAlphabet));
    EXPECT_TRUE(IsPermutationOf(binary, Identity()));
  }
}

TEST(CreateWheels, EachRoundEndsWithItsLeftRotation) {
  // The swaps draw the same numbers whatever the rotations, so a different third rotation
  // shows as a plain rotation of the result, and r1 = 141 on 94 entries as 47.
  for (std::uint8_t seed : {4, 5}) {
    records::TextWheel t0 = records::kTextAlphabet, t3 = t0;
    RandomSource a = Seeded(seed), b = Seeded(seed);
    system::ShuffleTextWheel(t0, {141, 82, 0}, a);
    system::ShuffleTextWheel(t3, {141, 82, 3}, b);
    // Rotating the r3 = 0 result left by 3 must give the r3 = 3 result, which shows the third
    // rotation is a left rotation applied last.
    std::rotate(t0.begin(), t0.begin() + 3, t0.end());
    EXPECT_EQ(t0, t3);

    records::BinaryWheel b0 = Identity(), b23 = b0;
    RandomSource c = Seeded(seed), d = Seeded(seed);
    system::ShuffleBinaryWheel(b0, {141, 82, 0}, c);
    system::ShuffleBinaryWheel(b23, {141, 82, 23}, d);
    // The same holds on the 256-entry binary wheel with a third rotation of 23.
    std::rotate(b0.begin(), b0.begin() + 23, b0.end());
    EXPECT_EQ(b0, b23);
  }
  // The expected values fit r1 = hour + minute + second, r2 = hour + minute and r3 = hour: 23 + 59
  // + 59 = 141 and 23 + 59 = 82, and 0 + 30 + 15 = 45.
  EXPECT_EQ(system::RotationsAt(At(23, 59, 59)), (system::Rotations{141, 82, 23}));
  EXPECT_EQ(system::RotationsAt(At(0, 30, 15)), (system::Rotations{45, 30, 0}));
}

TEST(CreateWheels, RoundThreeDoesNotRotateBetweenMidnightAndOneOClock) {
  // 00:20:30 and 01:19:30 give the same r1 = 50 and r2 = 20; only r3 differs (0 and 1). With
  // the same draws, every wheel made at one o'clock is the midnight wheel rotated once more.
  system::CreateProgress progress(0, {});
  core::SetClockForTests([] { return At(0, 20, 30); });
  RandomSource a = Seeded(6);
  // Both runs start from seed 6, so they draw the same numbers and only the clock-driven third
  // rotation differs.
  system::WheelSet midnight = system::GenerateWheelSet(1, "Jw", 1, a, progress);
  core::SetClockForTests([] { return At(1, 19, 30); });
  RandomSource b = Seeded(6);
  system::WheelSet one = system::GenerateWheelSet(1, "Jw", 1, b, progress);
  core::SetClockForTests({});

  // The first wheel pair at midnight is one pass with rotations 50, 20 and 0.
  RandomSource c = Seeded(6);
  records::TextWheel text = records::kTextAlphabet;
  records::BinaryWheel binary = Identity();
  system::ShuffleTextWheel(text, {50, 20, 0}, c);
  // The binary shuffle goes on drawing from c after the text shuffle, so matching the generator
  // means it shuffles a text wheel and then a binary wheel from one source.
  system::ShuffleBinaryWheel(binary, {50, 20, 0}, c);
  EXPECT_TRUE(std::equal(text.begin(), text.end(), midnight.TextWheels.begin()));
  EXPECT_TRUE(std::equal(binary.begin(), binary.end(), midnight.BinaryWheels.begin()));

  // Rotating each 94-entry text wheel and each 256-entry binary wheel left by one adds the r3 = 1
  // step on top of the midnight result.
  for (int w = 0; w < records::kWheelsPerSet; ++w) {
    auto t = midnight.TextWheels.begin() + w * 94;
    std::rotate(t, t + 1, t + 94);
    auto bin = midnight.BinaryWheels.begin() + w * 256;
    std::rotate(bin, bin + 1, bin + 256);
  }
  EXPECT_EQ(midnight.TextWheels, one.TextWheels);
  EXPECT_EQ(midnight.BinaryWheels, one.BinaryWheels);
}

TEST(CreateWheels, EveryPassReadsTheClockForEachWheel) {
  int reads = 0;
  core::SetClockForTests([&reads] {
    ++reads;
    return At(12, 0, 0);
  });
  system::CreateProgress progress(0, {});
  RandomSource random = Seeded(7);
  system::WheelSet set = system::GenerateWheelSet(9, "Abcdef", 3, random, progress);
  core::SetClockForTests({});
  // 20 wheels × 3 passes × 2 = 120 clock reads.
  EXPECT_EQ(reads, 20 * 3 * 2);
  // Set number 9 is written as two digits after the prefix.
  EXPECT_EQ(set.Name, "Abcdef09");
  // Progress starts at 8 and adds 350 per wheel whatever the number of passes: 8 + 20 × 350 =
  // 7008.
  EXPECT_EQ(progress.Done(), 8 + 20 * 350);
  // 20 text wheels of 94 entries make 1880 bytes; 20 binary wheels of 256 entries make 5120.
  ASSERT_EQ(set.TextWheels.size(), 1880u);
  ASSERT_EQ(set.BinaryWheels.size(), 5120u);
  std::set<records::TextWheel> distinct;
  for (int w = 0; w < 20; ++w) {
    records::TextWheel t;
    std::copy_n(set.TextWheels.begin() + w * 94, 94, t.begin());
    EXPECT_TRUE(IsPermutationOf(t, records::kTextAlphabet));
    distinct.insert(t);
  }
  EXPECT_EQ(distinct.size(), 20u);  // each wheel starts afresh but draws anew
}

TEST(CreateRecords, SchemesAndParameterRecordsStayInTheirRanges) {
  RandomSource random = Seeded(8);
  int offsets = 0, zeroOffsets = 0;
  for (int n = 0; n < 500; ++n) {
    // Each scheme goes through Encode and Decode, so the checks apply to what is stored: every
    // wheel number 1 to 20 appears once, and every offset is 0 or in the range 1 to 80.
    auto s = records::SchemeRecord::Decode(system::GenerateScheme(random).Encode());
    EXPECT_EQ(s.Name, "");
    EXPECT_EQ(s.WheelCount, 20);
    EXPECT_EQ(s.PassCount, 1);
    std::array<std::int16_t, 20> sorted = s.WheelNumber;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 20; ++k) EXPECT_EQ(sorted[k], k + 1);
    for (auto o : s.StartOffset) {
      EXPECT_TRUE(o == 0 || (o >= 1 && o <= 80)) << o;
      ++offsets;
      zeroOffsets += o == 0;
    }
  }
  // 49 in 100 offsets are 0.
  EXPECT_GT(zeroOffsets, offsets * 40 / 100);
  // The 40% to 58% band leaves room for sampling noise around the expected 49%.
  EXPECT_LT(zeroOffsets, offsets * 58 / 100);

  const struct {
    const char* letters;
    int n, trigger, keys;
    const char* name;
  } cases[] = {{"TP", 1, 10, 0, "TP0001"},
               {"BP", 9999, 99, 50, "BP9999"},
               {"TP", 42, 50, 99, "TP0042"},
               {"BP", 7, 10, 10, "BP0007"}};
  for (const auto& c : cases) {
    std::set<int> triggers, keys;
    for (int i = 0; i < 300; ++i) {
      auto bytes =
          system::GenerateParameterRecord(c.n, c.letters, c.trigger, c.keys, random).Encode();
      // A name is the two letters followed by the record number in four zero-padded digits, and
      // the four bytes after it are zero.
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), c.name);
      EXPECT_TRUE(
          std::all_of(bytes.begin() + 6, bytes.begin() + 10, [](auto b) { return b == 0; }));
      auto p = records::ParameterRecord::Decode(bytes);
      for (auto d : p.Direction) EXPECT_TRUE(d == 0 || d == 1);
      for (auto t : p.Trigger) triggers.insert(t);
      for (auto k : p.Keys) keys.insert(k);
    }
    // 300 records are enough to reach both ends of each range; a key range of 0 means every key is
    // 0.
    EXPECT_EQ(*triggers.begin(), 1);
    EXPECT_EQ(*triggers.rbegin(), c.trigger);
    if (c.keys == 0) {
      EXPECT_EQ(keys, std::set<int>{0});
    } else {
      EXPECT_EQ(*keys.begin(), 1);
      EXPECT_EQ(*keys.rbegin(), c.keys);
    }
  }
}

TEST(CreateRun, SmallestKeySetFilesAndProgress) {
  test::TempDriveC c;
  core::SetClockForTests([] { return At(9, 7, 3); });
  std::vector<std::int64_t> done;
  std::vector<std::string> steps;
  system::CreateCallbacks callbacks;
  callbacks.Status = [&](std::string_view text) { steps.emplace_back(text); };
  callbacks.Progress = [&](std::int64_t d, std::int64_t total) {
    // The total counts 20 × 350 for the wheels plus the sizes of k2.dat (104) and the two k3 files
    // (110 each).
    EXPECT_EQ(total, 7000 + 104 + 110 + 110);
    done.push_back(d);
  };
  RandomSource random = Seeded(9);
  system::CreateResult result =
      system::GenerateKeySet(Settings(1, 1, 1, 1, "Jw"), random, callbacks);
  ASSERT_TRUE(result.Ok) << result.FailedFile;

  fs::path folder = c.Host(drive::kSystemFolder);
  EXPECT_EQ(FilesOf(folder),
            (std::vector<std::string>{"Jw01.bin", "Jw01.txt", "k1.dat", "k2.dat", "k3.bin",
                                      "k3.txt", "log.dat", "sysname.dat"}));
  // k1.dat holds the set name in an 8-byte slot, padded with NULs.
  EXPECT_EQ(c.Read(drive::kK1Dat), (std::vector<std::uint8_t>{'J', 'w', '0', '1', 0, 0, 0, 0}));
  EXPECT_EQ(c.ReadText(drive::kSysnameDat), "Test");
  // One of each: 1880 and 5120 bytes for the wheel files, one 104-byte scheme, one 110-byte
  // parameter record in each k3 file, and one 60-byte log record.
  const std::pair<std::string, std::uintmax_t> sizes[] = {{"Jw01.txt", 1880}, {"Jw01.bin", 5120},
                                                          {"k2.dat", 104},    {"k3.txt", 110},
                                                          {"k3.bin", 110},    {"log.dat", 60}};
  for (const auto& [name, size] : sizes) {
    EXPECT_EQ(fs::file_size(folder / name), size) << name;
  }
  for (const auto& name : FilesOf(folder)) {
    // log.dat is left out of the mode check; every other file must be readable and writable by its
    // owner only.
    if (name == "log.dat") continue;
    struct stat st {};
    ASSERT_EQ(::stat((folder / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  // The explicit length of 7 keeps the NUL after the six-character name in the compared string.
  EXPECT_EQ(c.ReadText(drive::kK3Txt).substr(0, 7), std::string("TP0001\0", 7));
  EXPECT_EQ(c.ReadText(drive::kK3Bin).substr(0, 7), std::string("BP0001\0", 7));
  auto log = c.Read(drive::kLogDat);
  EXPECT_EQ(log, records::EncodeLogRecord("New System Created", At(9, 7, 3)));

  // Expected progress: 8, then 358 up to 7008 in steps of 350, then 7112, 7222 and 7332 as each
  // record file is added.
  std::vector<std::int64_t> expected{8};
  for (int w = 1; w <= 20; ++w) expected.push_back(8 + 350 * w);
  for (int add : {104, 110, 110}) expected.push_back(expected.back() + add);
  EXPECT_EQ(done, expected);
  EXPECT_EQ(steps, (std::vector<std::string>{"Creating Key Component 1", "Creating Key Component 2",
                                             "Creating Key Component 3 - Text",
                                             "Creating Key Component 3 - Binary"}));
}

TEST(CreateRun, CreatedKeySetHoldsOnlyValidRecords) {
  test::TempDriveC c;
  auto settings = Settings(3, 150, 120, 130, "Abcdef");
  settings.TextTriggerRange = 99;
  settings.TextKeyRange = 50;
  settings.BinaryTriggerRange = 50;
  settings.BinaryKeyRange = 0;
  // The source is keyed from the operating system, so the test checks rules every run must keep
  // rather than exact bytes.
  RandomSource random;
  ASSERT_TRUE(system::GenerateKeySet(settings, random, {}).Ok);

  auto k1 = c.Read(drive::kK1Dat);
  // Three 8-character names fill their slots exactly, so no NUL separates them.
  EXPECT_EQ(std::string(k1.begin(), k1.end()), "Abcdef01Abcdef02Abcdef03");  // no NUL anywhere
  EXPECT_EQ(records::ReadWheelSetNames(),
            (std::vector<std::string>{"Abcdef01", "Abcdef02", "Abcdef03"}));
  for (const auto& name : records::ReadWheelSetNames()) {
    auto text = c.Read(records::TextWheelFile(name));
    auto binary = c.Read(records::BinaryWheelFile(name));
    ASSERT_EQ(text.size(), 1880u);
    ASSERT_EQ(binary.size(), 5120u);
    for (int w = 0; w < 20; ++w) {
      records::TextWheel t;
      records::BinaryWheel b;
      std::copy_n(text.begin() + w * 94, 94, t.begin());
      std::copy_n(binary.begin() + w * 256, 256, b.begin());
      EXPECT_TRUE(IsPermutationOf(t, records::kTextAlphabet)) << name << " " << w;
      EXPECT_TRUE(IsPermutationOf(b, Identity())) << name << " " << w;
    }
  }
  auto schemes = records::ReadAllRecords(drive::kK2Dat, records::SchemeRecord::kSize);
  ASSERT_EQ(schemes.size(), 150u);
  for (const auto& bytes : schemes) {
    auto s = records::SchemeRecord::Decode(bytes);
    // Each of the 150 schemes must name wheels 1 to 20 exactly once.
    EXPECT_TRUE(std::is_permutation(
        s.WheelNumber.begin(), s.WheelNumber.end(),
        std::array<int, 20>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}
            .begin()));
  }
  const struct {
    std::string_view path;
    const char* letters;
    std::size_t count;
    int trigger, keys;
  } files[] = {{drive::kK3Txt, "TP", 120, 99, 50}, {drive::kK3Bin, "BP", 130, 50, 0}};
  for (const auto& f : files) {
    auto recs = records::ReadAllRecords(f.path, records::ParameterRecord::kSize);
    ASSERT_EQ(recs.size(), f.count);
    for (std::size_t n = 0; n < recs.size(); ++n) {
      auto p = records::ParameterRecord::Decode(recs[n]);
      char name[32];
      // Record n, counted from 0, is named with n + 1 in four digits, so the first is TP0001.
      std::snprintf(name, sizeof name, "%s%04zu", f.letters, n + 1);
      EXPECT_EQ(p.Name, name);
      for (auto t : p.Trigger) EXPECT_TRUE(t >= 1 && t <= f.trigger);
      for (auto k : p.Keys) EXPECT_TRUE(f.keys == 0 ? k == 0 : (k >= 1 && k <= f.keys));
    }
  }
}

TEST(CreateRun, AFileThatCannotBeWrittenEndsTheRunAndLeavesNoKeySet) {
  // A folder where a key file should go cannot be replaced by the file.
  for (std::string_view blocked : {"Jw02.bin", "k2.dat", "k3.bin"}) {
    test::TempDriveC c;
    fs::create_directory(c.Host(drive::kSystemFolder) / blocked);
    RandomSource random;
    system::CreateResult result = system::GenerateKeySet(Settings(2, 5, 5, 5), random, {});
    EXPECT_FALSE(result.Ok);
    // The run stops at the blocked entry and reports it by its Windows path.
    EXPECT_EQ(result.FailedFile, drive::SystemFile(blocked));
    // The blocks fall at different stages (a second wheel set, the schemes, the binary records),
    // yet each run leaves only the blocking folder behind.
    EXPECT_EQ(FilesOf(c.Host(drive::kSystemFolder)), std::vector<std::string>{std::string(blocked)})
        << blocked;  // what the run wrote before is gone, no log record, no k1.dat
  }
}

TEST(CreateRun, AMissingSystemFolderIsReported) {
  test::TempDriveC c(false);
  RandomSource random;
  system::CreateResult result = system::GenerateKeySet(Settings(1, 1, 1, 1), random, {});
  EXPECT_FALSE(result.Ok);
  // With no installation folders the failure is reported at sysname.dat, and no log record is
  // written.
  EXPECT_EQ(result.FailedFile, drive::kSysnameDat);
  EXPECT_FALSE(c.Exists(drive::kLogDat));
}
