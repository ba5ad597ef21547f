// The transfers' logic without a window or a server: the cipher settings taken from the
// settings panel, the remote-name check, the signature test and the choice of routines.
#include "ftp/transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cipher/cipher_setup.h"
#include "cipher/wheel_engine.h"
#include "platform/drive/known_paths.h"
#include "tests/ftp/key_set_fixture.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using ftp::CryptResult;
using ftp::SettingsPanel;

ftp::SettingsPanel Panel(std::string wheelSet, std::string scheme, std::string text,
                         std::string binary, std::string shift, std::string mode, bool expansion) {
  return {std::move(wheelSet), std::move(scheme), std::move(text), std::move(binary),
          std::move(shift),    std::move(mode),   expansion};
}

// The cipher settings' fields in their order, and the engines' Shift.
std::vector<std::string> Fields() {
  const auto& s = cipher::CipherSettings;
  return {s.WheelSetName,
          s.SchemeNumber,
          s.TextParameterNumber,
          s.BinaryParameterNumber,
          s.ShiftRatio,
          s.EncryptionMode,
          std::to_string(s.UseExpansion),
          std::to_string(cipher::TextEngine.Shift),
          std::to_string(cipher::BinaryEngine.Shift)};
}

using Texts = std::vector<std::string>;

TEST(TransferSettings, EmptyBoxesKeepThePreviousPressAndLongTextsAreCut) {
  cipher::CipherSettings = {};
  ftp::FillCipherSettings(Panel("Road01", "2", "3", "1", "254", "tEXT", true));
  EXPECT_EQ(Fields(), (Texts{"Road01", "2", "3", "1", "254", "tEXT", "1", "254", "254"}));

  // Every box cleared: the fields keep the last press's values, the check box is read anew.
  ftp::FillCipherSettings(Panel("", "", "", "", "", "", false));
  EXPECT_EQ(Fields(), (Texts{"Road01", "2", "3", "1", "254", "tEXT", "0", "254", "254"}));

  // Texts longer than their fields keep the field's width less one.
  ftp::FillCipherSettings(Panel("ABCDEFGHIJKL", "123456789012345678", "1234567890123",
                                "9876543210987", "123456", "BinaryBinaryBinary", false));
  EXPECT_EQ(Fields(), (Texts{"ABCDEFGHI", "12345678901234", "12345678901", "98765432109", "1234",
                             "BinaryBinaryBin", "0", "1234", "1234"}));

  // Cut by bytes, never inside a character: ééééé is 10 bytes, the wheel-set field keeps 9.
  ftp::FillCipherSettings(Panel("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "", "", "", "",
                                "Bi\xC3\xA4r\xC3\xA4r\xC3\xA4r\xC3\xA4r\xC3\xA4", false));
  EXPECT_EQ(cipher::CipherSettings.WheelSetName, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(cipher::CipherSettings.EncryptionMode, "Bi\xC3\xA4r\xC3\xA4r\xC3\xA4r\xC3\xA4r");
}

TEST(TransferSettings, ShiftRatioIsReadAsADecimalNumber) {
  const struct {
    const char* box;
    int shift;
  } cases[] = {{"254", 254}, {"abc", 0}, {"12x", 12}, {" 7", 7}, {"", 7}, {"-3", -3}, {"1", 1}};
  cipher::CipherSettings = {};
  for (const auto& c : cases) {
    ftp::FillCipherSettings(Panel("", "", "", "", c.box, "", false));
    EXPECT_EQ(cipher::TextEngine.Shift, c.shift) << c.box;
    EXPECT_EQ(cipher::BinaryEngine.Shift, c.shift) << c.box;
  }
}

TEST(TransferNames, RemoteNamesThatWouldLeaveTheLocalFolderAreRefused) {
  for (const char* name : {"..\\x.txt", "a/b", "a\\b", "..", "x..", "a..b.txt", "/etc/passwd"})
    EXPECT_TRUE(ftp::IsRefusedRemoteName(name)) << name;
  // Control characters: a NUL would end the local path early and name another file.
  for (const std::string& name :
       {std::string("victim.txt\0", 11), std::string("nul\0after.txt", 13),
        std::string("bell\x07.txt"), std::string("tab\tname"), std::string("del\x7f"),
        std::string("line\nbreak")})
    EXPECT_TRUE(ftp::IsRefusedRemoteName(name)) << name;
  for (const char* name :
       {"notes.txt", ".hidden", "a.b.c", "a. .b", ".", "x.", "latin1-\xe9t\xe9.txt"})
    EXPECT_FALSE(ftp::IsRefusedRemoteName(name)) << name;
}

TEST(TransferSignature, TheSignatureIsFoundInAnyCaseAndOnlyWhole) {
  const struct {
    const char* first;
    bool present;
  } cases[] = {
      {"RVKQM27XHZ", true}, {"rvkqm27xhzAB\n", true}, {"RvKqM27xHz!", true}, {"RVKQM", false},
      {"RVKQM27XH", false}, {"XRVKQM27XHZ", false},   {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ftp::BeginsWithSignature(c.first), c.present) << c.first;
}

TEST(TransferRoutines, TheModeTextInAnyCaseSelectsTheTextRoutines) {
  test::TempDriveC drive;
  test::ScriptedAnswers user;
  ASSERT_TRUE(test::MakeKeySet());
  // A line end is one symbol in Text mode, two bytes in Binary mode.
  drive.Write("c:\\in\\a.txt", "a\r\nb");
  const struct {
    const char* mode;
    std::uintmax_t size;
  } cases[] = {{"Text", 13}, {"tEXT", 13}, {"TEXT", 13}, {"Binary", 14}, {"Texts", 14}, {"x", 14}};
  cipher::CipherSettings = {};
  for (const auto& c : cases) {
    ftp::FillCipherSettings(Panel("Road01", "1", "1", "1", "3", c.mode, false));
    ASSERT_EQ(ftp::EncryptForUpload("c:\\in\\a.txt"), CryptResult::Done) << c.mode;
    EXPECT_EQ(std::filesystem::file_size(drive.Host(drive::kCryptDat)), c.size) << c.mode;
  }
  EXPECT_TRUE(user.Boxes().empty());
}

TEST(TransferRoutines, AFailedSetupOrFileIsReportedAndRunsNoFurther) {
  test::TempDriveC drive;
  test::ScriptedAnswers user;
  ASSERT_TRUE(test::MakeKeySet());
  drive.Write("c:\\in\\a.bin", "abc");
  cipher::CipherSettings = {};
  ftp::FillCipherSettings(Panel("Road01", "99", "1", "1", "1", "Binary", false));
  user.Ok("Bad Setup");
  EXPECT_EQ(ftp::EncryptForUpload("c:\\in\\a.bin"), CryptResult::SetupFailed);
  EXPECT_FALSE(drive.Exists(drive::kCryptDat));
  user.Ok("Bad Setup");
  drive.Write("c:\\in\\enc.bin", "RVKQM27XHZabc");
  EXPECT_EQ(ftp::DecryptDownload("c:\\in\\enc.bin"), CryptResult::SetupFailed);
  EXPECT_EQ(drive.ReadText("c:\\in\\enc.bin"), "RVKQM27XHZabc");

  ftp::FillCipherSettings(Panel("", "1", "", "", "", "", false));
  user.Ok();
  EXPECT_EQ(ftp::EncryptForUpload("c:\\in\\missing.bin"), CryptResult::FileFailed);
  EXPECT_EQ(user.Boxes().size(), 3u);
}

}  // namespace
}  // namespace corvane
