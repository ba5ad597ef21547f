// The message window's work without its window: setup, symbols, and whole runs through
// crypt.txt and the working files of a temporary drive C.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "cipher/expansion.h"
#include "editor/armour.h"
#include "editor/message_run.h"
#include "platform/drive/known_paths.h"
#include "tests/cipher/key_fixture.h"
#include "tests/cipher/reference_cipher.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using cipher_test::KeySet;

class MessageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    set = cipher_test::MakeKeySet(11, 2, 2);
    set.Write();
  }
  // Loads the setup of `boxes` into a fresh engine and table.
  bool Load(const editor::MessageBoxes& b, std::int32_t keysSum = 1) {
    engine = {};
    return editor::LoadMessageSetup(b, keysSum, engine, *table);
  }
  editor::MessageBoxes Boxes(std::string shift = "05", std::string expansion = "No") const {
    return {set.name, "1", "1", std::move(shift), std::move(expansion)};
  }
  void WriteCryptFiles(std::string_view mode, std::string_view text) {
    c.Write(drive::kCryptTyp, mode);
    c.Write(drive::kCryptTxt, text);
  }
  // Encrypts crypt.txt and decrypts the result again with the same boxes.
  std::string RoundTrip(std::string_view text, const editor::MessageBoxes& b,
                        std::string* armoured) {
    WriteCryptFiles("Encrypt", text);
    EXPECT_TRUE(Load(b));
    std::vector<cipher::RejectedCharacter> dropped;
    EXPECT_EQ(editor::EncryptMessage(engine, *table, dropped), editor::RunResult::Done);
    *armoured = c.ReadText(drive::kCryptTxt);
    c.Write(drive::kCryptTyp, "Decrypt");
    EXPECT_TRUE(Load(b));
    EXPECT_EQ(editor::DecryptMessage(engine, *table), editor::RunResult::Done);
    return c.ReadText(drive::kCryptTxt);
  }

  test::TempDriveC c;
  test::ScriptedAnswers user;
  KeySet set;
  cipher::WheelEngine engine;
  std::unique_ptr<cipher::ExpansionCounts> table = std::make_unique<cipher::ExpansionCounts>();
};

TEST(MessageShiftTest, ShiftTexts) {
  const struct {
    const char* text;
    std::int32_t shift;
  } cases[] = {{"00", 0},  {"0", 0},  {"", 0},   {"01", 1},   {"93", 93},  {"94", 1},
               {"200", 1}, {"-5", 1}, {"7x", 7}, {" 12", 12}, {"1234", 1}, {"x", 0}};
  for (const auto& c : cases) EXPECT_EQ(editor::MessageShift(c.text), c.shift) << c.text;
}

TEST(MessageTextTest, SymbolsAndDroppedCharacters) {
  const struct {
    std::string text;
    std::string symbols;
    std::vector<std::pair<std::uint8_t, std::int64_t>> dropped;
  } cases[] = {
      {"AB\r\nC", "AB\rC", {}},
      {"a\nb\rc\r\n\r\n", "a\rb\rc\r\r", {}},
      {std::string("x\0\x1a\xff", 4) + "y", "xy", {}},  // skipped without a trace
      {"\t\xbc_\t`\x7f\x01", "", {{'\t', 2}, {0xbc, 1}, {'_', 1}, {'`', 1}, {0x7f, 1}, {1, 1}}},
      // A text of valid UTF-8 counts a character of two bytes once.
      {"\t\xc2\xbc_\xc2\xbc", "", {{'\t', 1}, {0xc2, 2}, {'_', 1}}},
      {"\xc2\xbc\xc3\xa9", "", {{0xc2, 1}, {0xc3, 1}}},
      // Valid UTF-8 or not is the whole text's matter, not the first dropped character's.
      {"Long line of text\xc2\xbc then \xe9",
       "Long line of text then ",
       {{0xc2, 1}, {0xbc, 1}, {0xe9, 1}}},
      {"Long line of text\xc2\xbc then \xc2\xbc", "Long line of text then ", {{0xc2, 2}}},
  };
  for (const auto& c : cases) {
    auto taken = editor::TakeTextSymbols(c.text);
    EXPECT_EQ(taken.symbols, c.symbols) << c.text;
    std::vector<std::pair<std::uint8_t, std::int64_t>> got;
    for (const auto& d : taken.dropped) got.emplace_back(d.byte, d.count);
    EXPECT_EQ(got, c.dropped) << c.text;
  }
}

TEST(MessageTextTest, ErrorsDetectedReport) {
  auto taken = editor::TakeTextSymbols("a\tb\xbc_c\t\xff");
  EXPECT_EQ(cipher::ErrorsDetectedText(taken.dropped),
            "Errors were detected.  Be sure to check the file for characters not supported in "
            "Text mode.  Those characters in error will not be decrypted and will be missing "
            "from the decrypted file. The Errors found were:\n"
            ". # errors 2 / Tab Key Invalid     \n"
            ". # errors 1 / Invalid Character   \n"
            "_ # errors 1 / Not in Character Set\n");
}

// The message engine turns all 20 wheels whatever the scheme's WheelCount.
TEST_F(MessageRun, AllTwentyWheelsWhateverTheScheme) {
  set.schemes[0].WheelCount = 5;
  set.Write();
  ASSERT_TRUE(Load(Boxes("07")));
  EXPECT_EQ(engine.WheelCount, 20);
  const std::string plain = "Twenty wheels turn for every message.\r";
  const std::string cipherText = cipher::EncryptSymbols(engine, *table, plain);

  records::SchemeRecord twenty = set.schemes[0];
  twenty.WheelCount = 20;
  reference::LiteralEngine literal;
  reference::LiteralSetup(literal, true, set.textWheels, twenty);
  reference::LiteralStartRun(literal, twenty, set.textParameters[0]);
  literal.Shift = 7;
  std::string expected;
  for (char p : plain) {
    literal.CurrentSymbol = static_cast<std::uint8_t>(p);
    literal.Encrypt();
    expected += static_cast<char>(literal.CurrentSymbol);
  }
  EXPECT_EQ(cipherText, expected);
}

// The shift box's number reaches the engine: 0 turns no wheel, so equal symbols encrypt alike;
// 94 is out of range and becomes 1, which turns them.
TEST_F(MessageRun, ShiftFromTheBoxTurnsTheWheels) {
  const struct {
    const char* text;
    std::int32_t shift;
    bool allAlike;
  } cases[] = {{"00", 0, true}, {"94", 1, false}, {"-5", 1, false}, {"7x", 7, false}};
  for (const auto& tc : cases) {
    ASSERT_TRUE(Load(Boxes(tc.text)));
    EXPECT_EQ(engine.Shift, tc.shift) << tc.text;
    const std::string out = cipher::EncryptSymbols(engine, *table, std::string(20, 'a'));
    EXPECT_EQ(out.find_first_not_of(out[0]) == std::string::npos, tc.allAlike) << tc.text;
  }
}

TEST_F(MessageRun, SetupFailures) {
  const struct {
    const char* scheme;
    const char* parameter;
    const char* wheelSet;
  } cases[] = {{"", "1", nullptr},   {"0", "1", nullptr}, {"x", "1", nullptr},
               {"3", "1", nullptr},  {"1", "", nullptr},  {"1", "3", nullptr},
               {"1", "-1", nullptr}, {"1", "1", ""},      {"1", "1", "Nope01"}};
  for (const auto& tc : cases) {
    user.Ok("Bad Setup");
    editor::MessageBoxes b = Boxes();
    b.SchemeNumber = tc.scheme;
    b.TextParameterNumber = tc.parameter;
    if (tc.wheelSet) b.WheelSetName = tc.wheelSet;
    EXPECT_FALSE(Load(b)) << tc.scheme << " " << tc.parameter;
  }
  EXPECT_EQ(user.Boxes().back().text, "Problem in Cryption Setup.");
}

TEST_F(MessageRun, ExpansionGate) {
  cipher::ExpansionCounts expected;
  cipher::DeriveMessageExpansionTable(set.textParameters[0].Keys, expected);
  auto allZero = [this] { return std::ranges::all_of(*table, [](int v) { return v == 0; }); };
  ASSERT_TRUE(Load(Boxes("05", "yEs"), 1));
  EXPECT_EQ(*table, expected);
  ASSERT_TRUE(Load(Boxes("05", "No"), 1));
  EXPECT_TRUE(allZero());
  ASSERT_TRUE(Load(Boxes("05", "Yes"), 0));
  EXPECT_TRUE(allZero()) << "the first record's keys sum to 0";
  // The chosen record's keys sum to 0 while the first record's do not: a table all the same.
  set.textParameters[1].Keys = {};
  set.Write();
  editor::MessageBoxes second = Boxes("05", "Yes");
  second.TextParameterNumber = "2";
  ASSERT_TRUE(Load(second, 1));
  EXPECT_TRUE(std::ranges::all_of(*table, [](int v) { return v >= 1; }));
}

TEST_F(MessageRun, RoundTripsThroughTheWorkingFiles) {
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "Line " + std::to_string(i) + " of the report: VAT {x} ~ |y|\r\n";
  for (const char* expansion : {"No", "Yes"}) {
    SCOPED_TRACE(expansion);
    std::string armoured;
    EXPECT_EQ(RoundTrip(text, Boxes("05", expansion), &armoured), text);
    EXPECT_EQ(armoured.substr(armoured.size() - 4), "_\r\r\n");
    EXPECT_NE(armoured.find('`'), std::string::npos) << "no cipher symbol V was put to the test";
    for (auto path :
         {drive::kCryptTyp, drive::kCryptDat, drive::kCryptUpl, drive::kCryptEnc, drive::kCryptDec})
      EXPECT_FALSE(c.Exists(path)) << path;
  }
  std::string withoutExpansion, withExpansion;
  RoundTrip(text, Boxes("05", "No"), &withoutExpansion);
  RoundTrip(text, Boxes("05", "Yes"), &withExpansion);
  EXPECT_GT(withExpansion.size(), 2 * withoutExpansion.size());
}

// A block written by the rule that writes V for the symbol V as well: each V reads as a
// carriage return, so the plain symbol at that place is the decryption of a carriage return,
// and every other symbol decrypts as it was.
// A stream with fillers that was cut off (a message truncated in the mail) decrypts to the
// plain symbols whose first cipher symbol it still holds, wherever in a run of fillers it ends.
TEST_F(MessageRun, AStreamWithFillersCutAnywhere) {
  const std::string plain = "Fillers follow every symbol of this text.\rSecond line.";
  ASSERT_TRUE(Load(Boxes("05", "Yes")));
  const std::string stream = cipher::EncryptSymbols(engine, *table, plain);
  std::vector<std::size_t> starts;  // where each plain symbol's chain begins in the stream
  for (std::size_t p = 0, at = 0; p < plain.size(); at += 1 + std::size_t((*table)[p]), ++p)
    starts.push_back(at);
  ASSERT_EQ(stream.size(), starts.back() + 1 + std::size_t((*table)[plain.size() - 1]));
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    const auto kept =
        static_cast<std::size_t>(std::ranges::lower_bound(starts, cut) - starts.begin());
    ASSERT_TRUE(Load(Boxes("05", "Yes")));
    EXPECT_EQ(cipher::DecryptSymbols(engine, *table, stream.substr(0, cut)), plain.substr(0, kept))
        << "cut after " << cut << " symbols";
  }
}

TEST_F(MessageRun, ABlockWithVForBothReadsEachVAsACarriageReturn) {
  std::string plain;
  for (int i = 0; i < 30; ++i) plain += "abcdefghij";
  ASSERT_TRUE(Load(Boxes()));
  const std::string stream = cipher::EncryptSymbols(engine, *table, plain);
  std::string block = editor::ArmourMessage(stream);
  for (char& ch : block)
    if (ch == '`') ch = 'V';
  ASSERT_NE(stream.find('V'), std::string::npos);
  WriteCryptFiles("Decrypt", "Above\r\n" + block);
  ASSERT_TRUE(Load(Boxes()));
  ASSERT_EQ(editor::DecryptMessage(engine, *table), editor::RunResult::Done);
  const std::string result = c.ReadText(drive::kCryptTxt);
  ASSERT_TRUE(result.starts_with("Above\r\n"));

  std::string misread = stream;
  for (char& ch : misread)
    if (ch == 'V') ch = '\r';
  ASSERT_TRUE(Load(Boxes()));
  const std::string decrypted = cipher::DecryptSymbols(engine, *table, misread);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (stream[i] == 'V')
      EXPECT_NE(decrypted[i], plain[i]) << i;
    else
      EXPECT_EQ(decrypted[i], plain[i]) << i;
  }
  EXPECT_EQ(result, editor::AssembleDecrypted({{"Above"}, "", {}}, decrypted));
}

TEST_F(MessageRun, WhatTravelsAroundTheBlock) {
  const std::string text = "Meet at the north gate.\r\nBring the figures.\r\n";
  std::string armoured;
  RoundTrip(text, Boxes(), &armoured);
  std::string lfOnly;
  for (char ch : armoured)
    if (ch != '\r') lfOnly += ch;
  const struct {
    const char* name;
    std::string received;
    std::string result;
  } cases[] = {
      {"lines above and a signature below", "Hi,\r\nfor you_\r\n" + armoured + "-- \r\nBob\r\n",
       "Hi,\r\nfor you_\r\n" + text + "-- \r\nBob\r\n"},
      {"line ends LF only", "Hi\n" + lfOnly + "Bob", "Hi\r\n" + text + "Bob\r\n"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    WriteCryptFiles("Decrypt", tc.received);
    ASSERT_TRUE(Load(Boxes()));
    ASSERT_EQ(editor::DecryptMessage(engine, *table), editor::RunResult::Done);
    EXPECT_EQ(c.ReadText(drive::kCryptTxt), tc.result);
  }
}

TEST_F(MessageRun, NoBlockChangesNothing) {
  WriteCryptFiles("Decrypt", "Just a letter_x\r\n");
  ASSERT_TRUE(Load(Boxes()));
  user.Ok("Error");
  EXPECT_EQ(editor::DecryptMessage(engine, *table), editor::RunResult::NoBlock);
  EXPECT_EQ(user.Boxes().back().text, "No Encrypted Data was found.");
  EXPECT_EQ(c.ReadText(drive::kCryptTxt), "Just a letter_x\r\n");
  EXPECT_EQ(c.ReadText(drive::kCryptTyp), "Decrypt");
  EXPECT_FALSE(c.Exists(drive::kCryptEnc));
}

// A working file that cannot be written ends the run, naming it; crypt.txt and crypt.typ stay
// as they were and no working file is left.
TEST_F(MessageRun, AWorkingFileThatCannotBeWritten) {
  for (auto blocked : {drive::kCryptDat, drive::kCryptUpl}) {
    SCOPED_TRACE(blocked);
    WriteCryptFiles("Encrypt", "Secret\r\n");
    std::filesystem::create_directory(c.Host(blocked));
    ASSERT_TRUE(Load(Boxes()));
    user.Ok("File Error");
    std::vector<cipher::RejectedCharacter> dropped;
    EXPECT_EQ(editor::EncryptMessage(engine, *table, dropped), editor::RunResult::FileFailed);
    EXPECT_EQ(user.Boxes().back().text, "The file " + std::string(blocked) +
                                            " could not be written: a folder stands in its place.");
    EXPECT_EQ(c.ReadText(drive::kCryptTxt), "Secret\r\n");
    EXPECT_EQ(c.ReadText(drive::kCryptTyp), "Encrypt");
    std::filesystem::remove(c.Host(blocked));
    EXPECT_FALSE(c.Exists(drive::kCryptDat));
    EXPECT_FALSE(c.Exists(drive::kCryptUpl));
  }
}

}  // namespace
}  // namespace corvane
