/*
 * Pins the fixed layouts of the records module. It covers the text alphabet's order and members,
 * whole-record counting and reading, text slots and 16-bit little-endian numbers, the byte offsets
 * of the scheme and parameter records, wheel-set names read from k1.dat, the presence test and the
 * 60-byte log record. File tests run on a temporary drive C, and the log fixture fixes the clock
 * in SetUp so that time stamps are exact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "platform/core/clock.h"
#include "platform/drive/known_paths.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"
#include "system/records/system_log.h"
#include "system/records/system_present.h"
#include "system/records/text_alphabet.h"
#include "tests/support/temp_drive.h"

using namespace corvane;
using namespace corvane::records;

TEST(TextAlphabet, OrderIsFixedForever) {
  // Every key set and every encrypted file depends on this order: it must never change.
  const std::string golden =
      " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^"
      "abcdefghijklmnopqrstuvwxyz{|}~\r";
  // That makes 94: the 95 printable ASCII characters minus '_' and '`', plus carriage return.
  ASSERT_EQ(golden.size(), 94u);
  EXPECT_EQ(std::string(kTextAlphabet.begin(), kTextAlphabet.end()), golden);
  int members = 0;
  // Counting over all 256 byte values checks that InTextAlphabet agrees with the table and admits
  // nothing beyond it.
  for (int c = 0; c < 256; ++c) members += InTextAlphabet(static_cast<std::uint8_t>(c));
  EXPECT_EQ(members, 94);
  EXPECT_FALSE(InTextAlphabet('_'));
  EXPECT_FALSE(InTextAlphabet('`'));
  // Of the two line-end bytes, only '\r' belongs to the alphabet.
  EXPECT_FALSE(InTextAlphabet('\n'));
}

TEST(RecordFile, CountsWholeRecordsOnly) {
  test::TempDriveC c;
  // A file that cannot be opened counts as zero records and raises no error.
  EXPECT_EQ(RecordCount(drive::kK2Dat, SchemeRecord::kSize), 0);  // cannot be opened
  c.Write(drive::kK2Dat, std::string(210, 'x'));
  // 210 / 104 gives 2 whole scheme records with 2 bytes over.
  EXPECT_EQ(RecordCount(drive::kK2Dat, SchemeRecord::kSize), 2);  // last 2 bytes ignored
  // Indices start at 1: 2 is the last whole record, 3 is past the end and 0 is never valid.
  EXPECT_TRUE(ReadRecord(drive::kK2Dat, 2, SchemeRecord::kSize).has_value());
  EXPECT_FALSE(ReadRecord(drive::kK2Dat, 3, SchemeRecord::kSize).has_value());
  EXPECT_FALSE(ReadRecord(drive::kK2Dat, 0, SchemeRecord::kSize).has_value());
  EXPECT_EQ(ReadAllRecords(drive::kK2Dat, SchemeRecord::kSize).size(), 2u);
  c.Write(drive::kK1Dat, "");
  EXPECT_EQ(RecordCount(drive::kK1Dat, WheelSetRecord::kSize), 0);
}

TEST(RecordFile, TextSlotsAndNumbers) {
  // The 0xEE prefill shows that PutText NUL-pads the rest of a short name.
  Bytes slot(8, 0xEE);
  PutText(slot, "Jw01");
  EXPECT_EQ(slot, (Bytes{'J', 'w', '0', '1', 0, 0, 0, 0}));
  PutText(slot, "Abcdef99");  // fills the slot: no NUL
  EXPECT_EQ(slot, (Bytes{'A', 'b', 'c', 'd', 'e', 'f', '9', '9'}));
  EXPECT_EQ(GetText(slot), "Abcdef99");
  PutText(slot, "TooLongName");
  EXPECT_EQ(GetText(slot), "TooLongN");
  // GetText stops at the first NUL even when bytes follow it.
  Bytes trailing{'a', 'b', 0, 'z', 'z'};
  EXPECT_EQ(GetText(trailing), "ab");
  // A text longer than its slot is cut there, never inside a character: what is read back is
  // whole text.
  struct Cut {
    std::string text, read;
  } cuts[] = {
      {"Jw\xC3\xA9\xC3\xA9\xC3\xA9", "Jw\xC3\xA9\xC3\xA9\xC3\xA9"},  // Jwééé: 8 bytes fit
      {"Jwx\xC3\xA9\xC3\xA9\xC3\xA9", "Jwx\xC3\xA9\xC3\xA9"},        // 9 bytes: é cut whole
      {"Abcdef\xE2\x82\xAC", "Abcdef"},                              // € would run past
  };
  for (const auto& cut : cuts) {
    PutText(slot, cut.text);
    EXPECT_EQ(GetText(slot), cut.read) << cut.text;
  }

  Bytes n(4);
  // Values are little-endian two's complement: -3 is 0xFFFD stored low byte first, and 0x1234 is
  // stored as 0x34 0x12.
  PutInt16(n, 0, -3);
  PutInt16(n, 2, 0x1234);
  EXPECT_EQ(n, (Bytes{0xFD, 0xFF, 0x34, 0x12}));
  EXPECT_EQ(GetInt16(n, 0), -3);
  EXPECT_EQ(GetInt16(n, 2), 0x1234);
}

TEST(KeyRecords, ExactByteLayouts) {
  // The record is 104 bytes: 20 leading zero bytes, WheelCount at 20, PassCount at 22, then
  // WheelNumber at 24 + 4k and StartOffset at 26 + 4k for each engine wheel. For k = 19 that is 26
  // + 76 = 102.
  SchemeRecord s;
  s.WheelCount = 20;
  s.PassCount = 1;
  for (int k = 0; k < 20; ++k) {
    s.WheelNumber[k] = static_cast<std::int16_t>(20 - k);
    s.StartOffset[k] = static_cast<std::int16_t>(k * 4);
  }
  Bytes b = s.Encode();
  ASSERT_EQ(b.size(), 104u);
  EXPECT_TRUE(std::all_of(b.begin(), b.begin() + 20, [](auto x) { return x == 0; }));
  EXPECT_EQ(b[20], 20);
  EXPECT_EQ(b[22], 1);
  EXPECT_EQ(b[24], 20);           // WheelNumber of engine wheel 0
  EXPECT_EQ(b[26 + 4 * 19], 76);  // StartOffset of engine wheel 19
  SchemeRecord back = SchemeRecord::Decode(b);
  EXPECT_EQ(back.WheelNumber, s.WheelNumber);
  EXPECT_EQ(back.StartOffset, s.StartOffset);

  // The record is 110 bytes: the name from byte 0 and NUL-padded, Direction at 10 + 4k, Trigger at
  // 12 + 4k, and 16-bit Keys from 90, so Keys[9] sits at 90 + 2 × 9 = 108.
  ParameterRecord p;
  p.Name = "TP0001";
  p.Direction[19] = 1;
  p.Trigger[19] = 99;
  p.Keys[9] = -2;
  Bytes pb = p.Encode();
  ASSERT_EQ(pb.size(), 110u);
  EXPECT_EQ(std::string(pb.begin(), pb.begin() + 6), "TP0001");
  EXPECT_EQ(pb[6], 0);
  EXPECT_EQ(pb[10 + 4 * 19], 1);
  EXPECT_EQ(pb[12 + 4 * 19], 99);
  EXPECT_EQ(GetInt16(pb, 108), -2);
  ParameterRecord pback = ParameterRecord::Decode(pb);
  EXPECT_EQ(pback.Name, "TP0001");
  EXPECT_EQ(pback.Keys, p.Keys);
  EXPECT_EQ(pback.Trigger, p.Trigger);
}

TEST(KeyRecords, FullWidthWheelSetNamesStandAlone) {
  test::TempDriveC c;
  Bytes k1;
  for (const char* name : {"Abcdef01", "Abcdef02", "Jw03"}) {
    Bytes r = WheelSetRecord{name}.Encode();
    k1.insert(k1.end(), r.begin(), r.end());
  }
  k1.push_back('X');  // a stray byte never joins the last name
  c.Write(drive::kK1Dat, k1);
  // Full-width names take no extra byte, so the three names decode with no merging.
  EXPECT_EQ(ReadWheelSetNames(), (std::vector<std::string>{"Abcdef01", "Abcdef02", "Jw03"}));
  EXPECT_EQ(TextWheelFile("Abcdef01"), "c:\\quorix\\ftp\\system\\Abcdef01.txt");
  EXPECT_EQ(kWheelSetBytes, 7008u);
}

TEST(SystemPresent, DependsOnK1DatAlone) {
  test::TempDriveC c;
  EXPECT_FALSE(IsSystemPresent());
  // k2.dat alone does not make a system present.
  c.Write(drive::kK2Dat, std::string(104, 0));
  EXPECT_FALSE(IsSystemPresent());
  c.Write(drive::kK1Dat, "");  // empty still counts
  EXPECT_TRUE(IsSystemPresent());
}

class SystemLog : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetClockForTests([] { return core::LocalDateTime{2026, 3, 5, 9, 7, 3}; });
  }
  test::TempDriveC c;
};

TEST_F(SystemLog, RecordBytesForAKnownMoment) {
  AppendLogEntry("New System Created");
  // The layout is the message blank-padded to 40 bytes, the time as MM/DD/YYYY HH:MM:SS in 19
  // bytes, then one NUL: 40 + 19 + 1 = 60.
  std::string expected = "New System Created" + std::string(22, ' ') + "03/05/2026 09:07:03";
  expected.push_back('\0');
  EXPECT_EQ(c.ReadText(drive::kLogDat), expected);
}

TEST_F(SystemLog, MessagesAreBlankPaddedOrCutToForty) {
  struct Case {
    std::string message;
    std::string field;
  } cases[] = {
      {"", std::string(40, ' ')},
      {std::string(40, 'a'), std::string(40, 'a')},
      {std::string(40, 'b') + "12345", std::string(40, 'b')},
      {"Msg Enc Jw01.txt 1 1", "Msg Enc Jw01.txt 1 1" + std::string(20, ' ')},
      // Cut by bytes, never inside a character; the rest blank-padded.
      {std::string(39, 'c') + "\xC3\xA9", std::string(39, 'c') + " "},
      {std::string(38, 'c') + "\xC3\xA9!", std::string(38, 'c') + "\xC3\xA9"},
  };
  // Each case is encoded at the fixed clock time, and only the 40-byte message field is compared.
  for (const auto& tc : cases) {
    Bytes rec = EncodeLogRecord(tc.message, core::Now());
    ASSERT_EQ(rec.size(), 60u);
    EXPECT_EQ(std::string(rec.begin(), rec.begin() + 40), tc.field);
  }
}

TEST_F(SystemLog, APartialTailRecordIsOverwritten) {
  // 130 bytes make two whole 60-byte records and a 10-byte tail.
  c.Write(drive::kLogDat, std::string(130, 'z'));
  AppendLogEntry("System Restored");
  auto bytes = c.Read(drive::kLogDat);
  // The new record starts at 120 over the tail, giving 120 + 60 = 180 rather than 130 + 60.
  ASSERT_EQ(bytes.size(), 180u);
  EXPECT_EQ(std::string(bytes.begin() + 120, bytes.begin() + 135), "System Restored");
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 120), std::string(120, 'z'));
}

TEST_F(SystemLog, PadsSmallFieldsWithZeros) {
  core::SetClockForTests([] { return core::LocalDateTime{2027, 12, 31, 23, 59, 0}; });
  Bytes rec = EncodeLogRecord("x", core::Now());
  // Month, day, hour, minute and second are each zero-padded to two digits.
  EXPECT_EQ(std::string(rec.begin() + 40, rec.begin() + 59), "12/31/2027 23:59:00");
  EXPECT_EQ(rec[59], 0);
}

TEST(SystemLogMissingFolder, ALostRecordIsNoError) {
  test::TempDriveC c(false);
  // With the log's folder absent, the append neither creates the file nor fails.
  AppendLogEntry("System Transferred");
  EXPECT_FALSE(c.Exists(drive::kLogDat));
}
