// The cipher setup: which records it reads, what it refuses and what a refusal leaves.
#include <gtest/gtest.h>

#include <climits>

#include "cipher/cipher_setup.h"
#include "cipher/expansion.h"
#include "cipher/wheel_engine.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "tests/cipher/key_fixture.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/temp_drive.h"

namespace corvane::cipher_test {
namespace {

// Concatenates the encoded scheme records in order, then appends `extra` zero bytes, so a file can
// end in a piece too short to be a whole record; with extra 0 it is just the records.
std::vector<std::uint8_t> SchemeFile(const std::vector<records::SchemeRecord>& schemes,
                                     std::size_t extra = 0) {
  std::vector<std::uint8_t> out;
  for (const auto& s : schemes) {
    auto b = s.Encode();
    out.insert(out.end(), b.begin(), b.end());
  }
  out.resize(out.size() + extra, 0);
  return out;
}

// A key set whose scheme n has every start offset 0 and wheel k = wheel file entry n + k,
// so that the loaded wheels tell which scheme was read.
KeySet NumberedSchemes(int count) {
  // The wheel number is (n + k) % 20 + 1, so it stays within 1..20: scheme 0 wheel 0 is 1, scheme
  // 1 wheel 0 is 2, and scheme 1 wheel 19 wraps to 1. Wheel 0 of scheme record r (counting from 1)
  // is therefore file wheel r, which is what the tests compare.
  KeySet set = MakeKeySet(42, count, 1);
  for (int n = 0; n < count; ++n) {
    for (int k = 0; k < 20; ++k) {
      set.schemes[n].WheelNumber[k] = static_cast<std::int16_t>((n + k) % 20 + 1);
      set.schemes[n].StartOffset[k] = 0;
    }
  }
  return set;
}

// Slices wheel w, counting from 1, out of the wheel file bytes: text wheels are 94 bytes and
// binary wheels 256. Text wheel 2, for example, is bytes 94 to 187.
std::vector<std::uint8_t> FileWheel(const KeySet& set, bool text, int w) {
  const auto& file = text ? set.textWheels : set.binaryWheels;
  const int n = text ? 94 : 256;
  return std::vector<std::uint8_t>(file.begin() + (w - 1) * n, file.begin() + w * n);
}

// Takes only the first Size entries of engine wheel k, so that it matches the length of a wheel
// read from the file.
std::vector<std::uint8_t> EngineWheel(const cipher::WheelEngine& e, int k) {
  return std::vector<std::uint8_t>(e.Wheels[k].begin(), e.Wheels[k].begin() + e.Size);
}

TEST(CipherSetupTest, DecimalValueReadsLikeTheCLibrary) {
  // The cases require that blanks and one sign may lead, digits are read up to the first
  // non-digit, text with no digits gives 0, and a value out of range is clamped to INT_MAX or
  // INT_MIN.
  const std::vector<std::pair<std::string, std::int32_t>> cases{{"1", 1},
                                                                {"12x", 12},
                                                                {"2x", 2},
                                                                {"", 0},
                                                                {"x", 0},
                                                                {"-3", -3},
                                                                {" 7", 7},
                                                                {"+5", 5},
                                                                {"\t 9", 9},
                                                                {"- 4", 0},
                                                                {"0012", 12},
                                                                {"99999999999", INT_MAX},
                                                                {"-99999999999", INT_MIN}};
  // Streaming the text into the failure message names the case that failed.
  for (const auto& [text, value] : cases) EXPECT_EQ(cipher::DecimalValue(text), value) << text;
}

TEST(CipherSetupTest, TextModeIsChosenWithoutRegardToCase) {
  EXPECT_TRUE(cipher::IsTextMode("Text"));
  EXPECT_TRUE(cipher::IsTextMode("TEXT"));
  EXPECT_TRUE(cipher::IsTextMode("tExt"));
  EXPECT_FALSE(cipher::IsTextMode("Binary"));
  EXPECT_FALSE(cipher::IsTextMode("Tex"));
  EXPECT_FALSE(cipher::IsTextMode(""));
}

TEST(CipherSetupTest, ReadsTheChosenSchemeAndRefusesRecordsNotWhole) {
  test::TempDriveC drive;
  KeySet set = NumberedSchemes(2);
  set.Write();
  ChooseFirstRecords(set, "1", false);
  // k2.dat of 210 bytes: records 1 and 2, the last 2 bytes ignored.
  WriteOrThrow(drive::kK2Dat, SchemeFile(set.schemes, 2));
  // Scheme numbers are read as DecimalValue reads them, so "2x" selects record 2 and " 1" selects
  // record 1.
  const std::vector<std::pair<std::string, int>> accepted{{"1", 1}, {"2", 2}, {"2x", 2}, {" 1", 1}};
  for (const auto& [number, record] : accepted) {
    test::ScriptedAnswers user;
    cipher::CipherSettings.SchemeNumber = number;
    ASSERT_TRUE(cipher::Tell(cipher::LoadTextSetup(cipher::TextEngine))) << number;
    // Because NumberedSchemes puts file wheel r at wheel 0 of scheme r, this check shows which
    // record was loaded.
    EXPECT_EQ(EngineWheel(cipher::TextEngine, 0), FileWheel(set, true, record)) << number;
    ASSERT_TRUE(cipher::Tell(cipher::LoadBinarySetup(cipher::BinaryEngine))) << number;
    EXPECT_EQ(EngineWheel(cipher::BinaryEngine, 0), FileWheel(set, false, record)) << number;
  }
  // Each of these must be refused. "3" asks for a record past the two whole ones, since the 2
  // trailing bytes make no third record. "0" and "-3" are below 1, and "" and "x" read as 0.
  for (const std::string number : {"3", "0", "-3", "", "x"}) {
    test::ScriptedAnswers user;
    // Two boxes are scripted, one for each refused load, and their number is checked after both
    // loads.
    user.Ok("Bad Setup").Ok("Bad Setup");
    // The hourglass is set first so the test can check that each box appears only after the cursor
    // is back to the default.
    core::SetCursor(core::Cursor::HourGlass);
    cipher::CipherSettings.SchemeNumber = number;
    EXPECT_FALSE(cipher::Tell(cipher::LoadTextSetup(cipher::TextEngine))) << number;
    EXPECT_FALSE(cipher::Tell(cipher::LoadBinarySetup(cipher::BinaryEngine))) << number;
    ASSERT_EQ(user.Boxes().size(), 2u);
    for (const auto& box : user.Boxes()) {
      EXPECT_EQ(box.text, "Problem in Cryption Setup.");
      EXPECT_EQ(box.flags, core::MB_OK);
      EXPECT_EQ(box.cursor, core::Cursor::Default) << "the arrow is back before the box";
    }
  }
}

TEST(CipherSetupTest, RefusesSchemesAndWheelsThatCannotWork) {
  test::TempDriveC drive;
  KeySet set = MakeKeySet(7, 1, 1);
  set.Write();
  ChooseFirstRecords(set, "1", false);
  struct Damage {
    std::string what;
    std::function<void(KeySet&)> apply;
  };
  // Each damage is one way a scheme or its wheels cannot work: a wheel count below 3 (3 is
  // accepted further down), a pass count below 1, a wheel number outside 1..20, or wheel files
  // that are short or absent.
  const std::vector<Damage> damages{
      {"WheelCount 2", [](KeySet& s) { s.schemes[0].WheelCount = 2; }},
      {"WheelCount 0", [](KeySet& s) { s.schemes[0].WheelCount = 0; }},
      {"WheelCount -1", [](KeySet& s) { s.schemes[0].WheelCount = -1; }},
      {"PassCount 0", [](KeySet& s) { s.schemes[0].PassCount = 0; }},
      {"PassCount -2", [](KeySet& s) { s.schemes[0].PassCount = -2; }},
      {"WheelNumber 0", [](KeySet& s) { s.schemes[0].WheelNumber[3] = 0; }},
      {"WheelNumber 21", [](KeySet& s) { s.schemes[0].WheelNumber[19] = 21; }},
      {"WheelNumber -5", [](KeySet& s) { s.schemes[0].WheelNumber[0] = -5; }},
      {"wheel files cut short",
       [](KeySet& s) {
         s.schemes[0].WheelNumber[0] = 20;
         // 19 * 94 + 93 is 1879 bytes, one short of the 1880 that text wheel 20 needs. Likewise 19
         // * 256 + 255 is 5119, one short of 5120 for binary wheel 20.
         s.textWheels.resize(19 * 94 + 93);
         s.binaryWheels.resize(19 * 256 + 255);
       }},
      {"wheel files missing", [](KeySet& s) { s.name = "Zz01"; }},
  };
  for (const auto& d : damages) {
    // Every damage starts again from an undamaged copy, so the damages never add up.
    KeySet damaged = set;
    d.apply(damaged);
    damaged.Write();
    // When the damage renamed the set, the wheel files written under the original name are removed
    // so that they are gone.
    if (damaged.name != set.name) {
      drive::RemoveFile(records::TextWheelFile(set.name));
      drive::RemoveFile(records::BinaryWheelFile(set.name));
    }
    test::ScriptedAnswers user;
    user.Ok("Bad Setup").Ok("Bad Setup");
    EXPECT_FALSE(cipher::Tell(cipher::LoadTextSetup(cipher::TextEngine))) << d.what;
    EXPECT_FALSE(cipher::Tell(cipher::LoadBinarySetup(cipher::BinaryEngine))) << d.what;
  }
  // A WheelCount of 25 acts as 20; a WheelNumber past the 20th wheel matters only for wheels
  // in use.
  KeySet wide = set;
  wide.schemes[0].WheelCount = 25;
  wide.Write();
  test::ScriptedAnswers user;
  EXPECT_TRUE(cipher::Tell(cipher::LoadTextSetup(cipher::TextEngine)));
  EXPECT_TRUE(cipher::Tell(cipher::LoadBinarySetup(cipher::BinaryEngine)));
  KeySet narrow = set;
  narrow.schemes[0].WheelCount = 3;
  narrow.schemes[0].WheelNumber[5] = 99;
  narrow.Write();
  EXPECT_TRUE(cipher::Tell(cipher::LoadTextSetup(cipher::TextEngine)));
}

TEST(CipherSetupTest, StartOffsetsTurnLeftWhateverTheDirection) {
  test::TempDriveC drive;
  KeySet set = NumberedSchemes(1);
  auto& s = set.schemes[0];
  s.StartOffset[0] = 94;  // text: a full turn; binary: 94 left
  s.StartOffset[1] = 95;  // text: as 1
  s.StartOffset[2] = 1;
  s.StartOffset[3] = 256;                                 // binary: a full turn
  s.StartOffset[4] = -4;                                  // none
  // Every direction is set to 1 to show that the start position ignores direction.
  for (auto& d : set.textParameters[0].Direction) d = 1;  // right, which the start ignores
  for (auto& d : set.binaryParameters[0].Direction) d = 1;
  set.Write();
  ChooseFirstRecords(set, "1", false);
  test::ScriptedAnswers user;
  ASSERT_TRUE(cipher::Tell(cipher::LoadTextSetup(cipher::TextEngine)));
  ASSERT_TRUE(cipher::Tell(cipher::LoadBinarySetup(cipher::BinaryEngine)));
  // Each time, the wheel turns left by one place: the element at index 1 moves to index 0 and the
  // first element goes to the end.
  auto left = [](std::vector<std::uint8_t> w, int times) {
    for (int i = 0; i < times; ++i) std::rotate(w.begin(), w.begin() + 1, w.end());
    return w;
  };
  const auto& t = cipher::TextEngine;
  // A text offset of 94 is a full turn, so the wheel is unchanged. Offset 95 acts as 1, and a
  // negative offset leaves the wheel as it was in the file.
  EXPECT_EQ(EngineWheel(t, 0), FileWheel(set, true, s.WheelNumber[0]));
  EXPECT_EQ(EngineWheel(t, 1), left(FileWheel(set, true, s.WheelNumber[1]), 1));
  EXPECT_EQ(EngineWheel(t, 2), left(FileWheel(set, true, s.WheelNumber[2]), 1));
  EXPECT_EQ(EngineWheel(t, 4), FileWheel(set, true, s.WheelNumber[4]));
  const auto& b = cipher::BinaryEngine;
  // In binary, 94 is less than 256, so wheel 0 turns 94 places left, while 256 is a full turn and
  // leaves wheel 3 unchanged.
  EXPECT_EQ(EngineWheel(b, 0), left(FileWheel(set, false, s.WheelNumber[0]), 94));
  EXPECT_EQ(EngineWheel(b, 3), FileWheel(set, false, s.WheelNumber[3]));
  EXPECT_EQ(EngineWheel(b, 4), FileWheel(set, false, s.WheelNumber[4]));
}

TEST(CipherSetupTest, WhatAFailedSetupLeavesBehind) {
  test::TempDriveC drive;
  KeySet set = NumberedSchemes(2);
  set.binaryParameters[0].Keys = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  set.Write();
  ChooseFirstRecords(set, "1", true);
  test::ScriptedAnswers user;
  ASSERT_TRUE(cipher::Tell(cipher::LoadBinarySetup(cipher::BinaryEngine)));
  // These snapshots of the wheels, the expansion table and the parameters from a successful setup
  // are what each refusal is compared against.
  const auto wheels = cipher::BinaryEngine.Wheels;
  const auto table = cipher::ExpansionTable;
  const auto parameters = cipher::SetupParameters.Encode();

  // Refused at the scheme: the wheels stay those of the last setup.
  user.Ok("Bad Setup");
  // Record 9 does not exist, so the setup is refused before any wheel is changed.
  cipher::CipherSettings.SchemeNumber = "9";
  EXPECT_FALSE(cipher::Tell(cipher::LoadBinarySetup(cipher::BinaryEngine)));
  EXPECT_EQ(cipher::BinaryEngine.Wheels, wheels);

  // Refused at the parameters (k3.bin missing): the new scheme and wheels are in place, the
  // parameters and the table are the last setup's.
  drive::RemoveFile(drive::kK3Bin);
  user.Ok("Bad Setup");
  cipher::CipherSettings.SchemeNumber = "2";
  EXPECT_FALSE(cipher::Tell(cipher::LoadBinarySetup(cipher::BinaryEngine)));
  // File wheel 2 is wheel 0 of scheme record 2 under NumberedSchemes, so this shows the new wheels
  // were installed before the refusal.
  EXPECT_EQ(EngineWheel(cipher::BinaryEngine, 0), FileWheel(set, false, 2));
  EXPECT_EQ(cipher::SetupScheme.Encode(), set.schemes[1].Encode());
  EXPECT_EQ(cipher::SetupParameters.Encode(), parameters);
  EXPECT_EQ(cipher::ExpansionTable, table);
}

TEST(CipherSetupTest, EveryFileStartsFromTheSameWheels) {
  test::TempDriveC drive;
  KeySet set = MakeKeySet(3, 2, 2);
  set.Write();
  ChooseFirstRecords(set, "5", false);
  test::ScriptedAnswers user;
  ASSERT_TRUE(cipher::Tell(cipher::LoadTextSetup(cipher::TextEngine)));
  const auto first = cipher::TextEngine.Wheels;
  // Fifty encryption steps move the engine, so a load that kept engine state would give different
  // wheels or offsets.
  for (int i = 0; i < 50; ++i) cipher::EncryptTextSymbol(cipher::TextEngine);
  cipher::CipherSettings.SchemeNumber = "2";
  ASSERT_TRUE(cipher::Tell(cipher::LoadTextSetup(cipher::TextEngine)));
  ASSERT_TRUE(cipher::Tell(cipher::LoadBinarySetup(cipher::BinaryEngine)));
  cipher::CipherSettings.SchemeNumber = "1";
  // Loading scheme 1 again, after other schemes and modes were loaded, must give the same wheels
  // as the first load, with every offset back to 0.
  ASSERT_TRUE(cipher::Tell(cipher::LoadTextSetup(cipher::TextEngine)));
  EXPECT_EQ(cipher::TextEngine.Wheels, first);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(cipher::TextEngine.Offsets[k], 0);
}

}  // namespace
}  // namespace corvane::cipher_test
