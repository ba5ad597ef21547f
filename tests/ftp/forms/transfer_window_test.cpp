// The FTP window's transfer buttons against a real server: gates, the many-files question,
// the remote list after uploads, the signature test, and what the window leaves behind when
// a setup, a file routine or the FTP component fails. Also the two system buttons.
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cipher/cipher_setup.h"
#include "platform/drive/known_paths.h"
#include "system/forms/restore_form.h"
#include "tests/ftp/forms/transfer_fixture.h"
#include "tests/support/small_fs.h"

namespace corvane {
namespace {

using test::SelectAll;
using Texts = std::vector<std::string>;

namespace fs = std::filesystem;

class TransferWindow : public test::TransferWindowTest {};

TEST_F(TransferWindow, TheGatesStopATransferInTheirOrder) {
  drive.Write("c:\\send\\a.txt", "a");
  server.Put("r.txt", "r");
  // No system: the encrypted pair refuses even when connected.
  Connect();
  LocalFolder("c:\\send");
  SelectAll(window->FileListBox1, {"a.txt"});
  SelectAll(window->ListBox2, {"r.txt"});
  user.Ok("No System").Ok("No System");
  window->SpeedButton2Click();
  window->SpeedButton4Click();
  EXPECT_EQ(user.Boxes()[0].text,
            "There are currently no System Files available in order to transmit Encrypted.  "
            "Please Create or Restore the System Files before continuing.");
  EXPECT_EQ(user.Boxes()[1].text, user.Boxes()[0].text);
  EXPECT_FALSE(fs::exists(server.Root() / "a.txt"));

  // The plain pair needs only the connection.
  window->SpeedButton1Click();
  LocalFolder("c:\\get");
  SelectAll(window->ListBox2, {"r.txt"});
  window->SpeedButton3Click();
  EXPECT_EQ(Server("a.txt"), "a");
  EXPECT_EQ(drive.ReadText("c:\\get\\r.txt"), "r");
  EXPECT_EQ(user.Boxes().size(), 2u);

  // Nothing selected.
  ASSERT_TRUE(test::MakeKeySet());
  user.Ok("No Files Selected")
      .Ok("No Files Selected")
      .Ok("No Files Selected")
      .Ok("No Files Selected");
  window->SpeedButton1Click();
  window->SpeedButton2Click();
  window->SpeedButton3Click();
  window->SpeedButton4Click();
  EXPECT_EQ(user.Boxes()[2].text, "There are no Files selected for transmission.");

  // Not connected: the connection gate comes before the selection.
  window->Button1Click();
  user.Ok("No Connection").Ok("No Connection").Ok("No Connection").Ok("No Connection");
  window->SpeedButton1Click();
  window->SpeedButton2Click();
  window->SpeedButton3Click();
  window->SpeedButton4Click();
  EXPECT_EQ(user.Boxes().back().text, "You are not connected to a FTP Server.");
  EXPECT_EQ(user.PendingAnswers(), 0u);
  EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);
}

TEST_F(TransferWindow, SeveralFilesAskOnceAndNoOrCancelKeepsTheSelection) {
  ASSERT_TRUE(test::MakeKeySet());
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    drive.Write(std::string("c:\\s\\") + name, name);
  Connect();
  LocalFolder("c:\\s");

  for (int answer : {core::IDNO, core::IDCANCEL}) {
    SelectAll(window->FileListBox1, {"a.txt", "b.txt", "c.txt"});
    user.Answer(answer, "Are you Sure?");
    window->SpeedButton2Click();
    EXPECT_EQ(window->FileListBox1->SelectedTexts(), (Texts{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(window->ListBox2->Count(), 0);
    EXPECT_FALSE(drive.Exists(drive::kCryptDat));
  }
  EXPECT_EQ(user.Boxes()[0].text,
            "WARNING: All files selected will be encrypted with the current settings and "
            "encryption mode specified.  If you want to process each file with different "
            "settings, you should process them seperately.  Do you wish to Continue with the "
            "cryptive transfer?");
  EXPECT_EQ(user.Boxes()[0].flags, core::MB_YESNOCANCEL);

  // One file: no question.
  SelectAll(window->FileListBox1, {"b.txt"});
  window->SpeedButton2Click();
  EXPECT_EQ(user.Boxes().size(), 2u);
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"b.txt"}));

  // Three files: one question, then all three.
  SelectAll(window->FileListBox1, {"a.txt", "b.txt", "c.txt"});
  user.Answer(core::IDYES, "Are you Sure?");
  window->SpeedButton2Click();
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"a.txt", "b.txt", "c.txt"}));
  ExpectIdle();

  // The download asks with "decrypted".
  SelectAll(window->ListBox2, {"a.txt", "c.txt"});
  user.Answer(core::IDNO, "Are you Sure?");
  window->SpeedButton4Click();
  EXPECT_NE(user.Boxes().back().text.find("will be decrypted with the current settings"),
            std::string::npos);
  EXPECT_EQ(window->ListBox2->SelectedTexts(), (Texts{"a.txt", "c.txt"}));
}

TEST_F(TransferWindow, AClearedBoxKeepsThePreviousPressAndAnUploadListsNewNamesOnce) {
  ASSERT_TRUE(test::MakeKeySet());
  drive.Write("c:\\s\\Notes.txt", "N");
  drive.Write("c:\\s\\b.txt", "b");
  server.Put("notes.txt", "old");
  server.Put("a.txt", "a");
  server.Put("c.txt", "c");
  Connect();
  LocalFolder("c:\\s");
  window->ComboBox2->setEditText("3");
  SelectAll(window->FileListBox1, {"Notes.txt"});
  window->SpeedButton2Click();
  EXPECT_EQ(cipher::CipherSettings.SchemeNumber, "3");
  // The server keeps both names; the list does not take the second spelling.
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"a.txt", "c.txt", "notes.txt"}));

  window->ComboBox2->setEditText("");
  SelectAll(window->FileListBox1, {"b.txt"});
  window->SpeedButton1Click();
  SelectAll(window->FileListBox1, {"b.txt"});
  window->SpeedButton2Click();
  EXPECT_EQ(cipher::CipherSettings.SchemeNumber, "3");
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"a.txt", "b.txt", "c.txt", "notes.txt"}));
}

TEST_F(TransferWindow, OnlyFilesWithTheSignatureInAnyCaseAreDecrypted) {
  ASSERT_TRUE(test::MakeKeySet());
  drive.Write("c:\\s\\secret.bin", "the plain text");
  server.Put("short.txt", "RVKQM");
  server.Put("plain.txt", "no signature here");
  Connect();
  LocalFolder("c:\\s");
  SelectAll(window->FileListBox1, {"secret.bin"});
  window->SpeedButton2Click();
  std::string lower = Server("secret.bin");
  for (std::size_t i = 0; i < 10; ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
  server.Put("lower.bin", lower);
  window->Button5Click();  // Reload

  LocalFolder("c:\\get");
  SelectAll(window->ListBox2, {"lower.bin", "plain.txt", "short.txt"});
  user.Answer(core::IDYES, "Are you Sure?");
  window->SpeedButton4Click();
  EXPECT_EQ(drive.ReadText("c:\\get\\lower.bin"), "the plain text");
  EXPECT_EQ(drive.ReadText("c:\\get\\short.txt"), "RVKQM");
  EXPECT_EQ(drive.ReadText("c:\\get\\plain.txt"), "no signature here");
  EXPECT_EQ(user.Boxes().size(), 1u);  // plain files stay as they came, silently
  ExpectIdle();
}

TEST_F(TransferWindow, AFailedSetupEndsTheBatchBeforeAnythingIsSent) {
  ASSERT_TRUE(test::MakeKeySet());
  drive.Write("c:\\s\\a.txt", "a");
  drive.Write("c:\\s\\b.txt", "b");
  Connect();
  LocalFolder("c:\\s");
  SelectAll(window->FileListBox1, {"a.txt"});
  window->SpeedButton2Click();
  const std::string encrypted = Server("a.txt");

  window->ComboBox2->setEditText("99");  // beyond k2.dat
  SelectAll(window->FileListBox1, {"a.txt", "b.txt"});
  user.Answer(core::IDYES, "Are you Sure?").Ok("Bad Setup");
  window->SpeedButton2Click();
  EXPECT_EQ(user.Boxes().back().text, "Problem in Cryption Setup.");
  EXPECT_EQ(user.Boxes().size(), 2u);  // one box for the batch, not one per file
  EXPECT_FALSE(fs::exists(server.Root() / "b.txt"));
  EXPECT_EQ(Server("a.txt"), encrypted);
  EXPECT_EQ(window->FileListBox1->SelectedTexts(), (Texts{"a.txt", "b.txt"}));
  EXPECT_EQ(window->Label4->text().toStdString(), "");
  ExpectIdle();

  // The download keeps the file as it arrived.
  LocalFolder("c:\\get");
  SelectAll(window->ListBox2, {"a.txt"});
  user.Ok("Bad Setup");
  window->SpeedButton4Click();
  EXPECT_EQ(drive.ReadText("c:\\get\\a.txt"), encrypted);
  EXPECT_EQ(window->ListBox2->SelectedTexts(), (Texts{"a.txt"}));
  ExpectIdle();
}

TEST_F(TransferWindow, AFailedDecryptionKeepsTheOldFileAndTheBatchGoesOn) {
  ASSERT_TRUE(test::MakeKeySet());
  // Text mode gives each line end back as two bytes: the plain result takes two pages where
  // the download takes one.
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += "\r\n";
  drive.Write("c:\\s\\a.bin", "a" + lines);
  drive.Write("c:\\s\\b.bin", "b" + lines);
  Connect();
  LocalFolder("c:\\s");
  SetMode("Text", false);
  SelectAll(window->FileListBox1, {"a.bin", "b.bin"});
  user.Answer(core::IDYES);
  window->SpeedButton2Click();
  ASSERT_LE(Server("a.bin").size(), 4096u);

  // The download folder has room for each download but not for its plain result; one of the
  // files stood there before.
  MOUNT_OR_SKIP(disk, drive.Host("c:\\get"));
  drive.Write("c:\\get\\a.bin", "the old a");
  disk.FillLeaving(4096);
  LocalFolder("c:\\get");
  SelectAll(window->ListBox2, {"a.bin", "b.bin"});
  user.Answer(core::IDYES).Ok("File Error").Ok("File Error");
  window->SpeedButton4Click();
  ASSERT_EQ(user.Boxes().size(), 4u);
  EXPECT_EQ(user.Boxes()[2].text,
            "The decrypted file could not replace C:\\get\\a.bin: no space left on the disk.");
  EXPECT_EQ(user.Boxes()[3].text,
            "The decrypted file could not replace C:\\get\\b.bin: no space left on the disk.");
  EXPECT_EQ(drive.ReadText("c:\\get\\a.bin"), "the old a");
  EXPECT_EQ(disk.Names(), (Texts{"a.bin"}));
  EXPECT_EQ(window->FileListBox1->Texts(), (Texts{"a.bin"}));
  ExpectIdle();

  // With room again the same files decrypt.
  fs::remove(drive.Host("c:\\get\\.filler"));
  SelectAll(window->ListBox2, {"a.bin", "b.bin"});
  user.Answer(core::IDYES);
  window->SpeedButton4Click();
  EXPECT_EQ(drive.ReadText("c:\\get\\a.bin"), "a" + lines);
  EXPECT_EQ(drive.ReadText("c:\\get\\b.bin"), "b" + lines);
}

TEST_F(TransferWindow, AFailingComponentCallIsShownOverAWindowAtRest) {
  ASSERT_TRUE(test::MakeKeySet());
  drive.Write("c:\\s\\a.txt", "a");
  drive.Write("c:\\s\\b.txt", "b");
  server.Put("gone.txt", "g");
  server.Put("here.txt", "h");
  Connect("anonymous", "anonymous@");  // the fixture's anonymous login may not store
  LocalFolder("c:\\s");

  for (bool encrypted : {false, true}) {
    SelectAll(window->FileListBox1, {"a.txt", "b.txt"});
    if (encrypted) user.Answer(core::IDYES);
    user.Ok();
    forms::RunGuarded(
        [&] { encrypted ? window->SpeedButton2Click() : window->SpeedButton1Click(); });
    const auto& box = user.Boxes().back();
    EXPECT_EQ(box.text.substr(0, 4), "550 ") << box.text;
    EXPECT_EQ(box.cursor, core::Cursor::Default);
    ExpectIdle();
    // The step it stopped at is over: its line is cleared (the box told what happened); the
    // selection stays for a retry.
    EXPECT_EQ(window->Label4->text().toStdString(), "");
    EXPECT_EQ(window->FileListBox1->SelectedTexts(), (Texts{"a.txt", "b.txt"}));
  }

  fs::remove(server.Root() / "gone.txt");
  LocalFolder("c:\\get");
  SelectAll(window->ListBox2, {"gone.txt", "here.txt"});
  user.Ok();
  forms::RunGuarded([&] { window->SpeedButton3Click(); });
  EXPECT_EQ(user.Boxes().back().text.substr(0, 4), "550 ");
  EXPECT_EQ(user.Boxes().back().cursor, core::Cursor::Default);
  ExpectIdle();
  EXPECT_EQ(window->Label5->text().toStdString(), "");
  EXPECT_FALSE(drive.Exists("c:\\get\\here.txt"));  // the batch ended at the failing file
  EXPECT_EQ(window->ListBox2->SelectedTexts(), (Texts{"gone.txt", "here.txt"}));

  // A transfer that breaks off while its line shows the blink's star: the line is cleared.
  window->NMFTP1.OnPacketRecvd = [&] {
    window->Timer1Timer();
    window->Timer1Timer();
    ASSERT_EQ(window->Label5->text().toStdString(), "Getting here.txt *");
    throw ftpclient::FtpError(0, "Connection lost");
  };
  SelectAll(window->ListBox2, {"here.txt"});
  user.Ok();
  forms::RunGuarded([&] { window->SpeedButton3Click(); });
  EXPECT_EQ(user.Boxes().back().text, "Connection lost.");
  EXPECT_EQ(window->Label5->text().toStdString(), "");
  ExpectIdle();
}

TEST_F(TransferWindow, EachFileShowsItsStepBlinksAndMovesTheGauge) {
  ASSERT_TRUE(test::MakeKeySet());
  drive.Write("c:\\s\\big.bin", std::string(300000, 'x'));
  Connect();
  LocalFolder("c:\\s");
  struct Seen {
    std::string step;
    int direction;
    bool blinking, gaugeShown;
    int progress;
  };
  std::vector<Seen> seen;
  auto watch = [&](QLabel* line, void (ftp_forms::TFTPCon::*handler)()) {
    return [&, line, handler] {
      (window.get()->*handler)();
      seen.push_back({line->text().toStdString(), window->StatusBlink.Direction,
                      window->Timer1->Enabled(), window->CGauge1->isVisible(),
                      window->CGauge1->Progress()});
    };
  };
  window->NMFTP1.OnPacketSent = watch(window->Label4, &ftp_forms::TFTPCon::NMFTP1PacketSent);
  window->NMFTP1.OnPacketRecvd = watch(window->Label5, &ftp_forms::TFTPCon::NMFTP1PacketRecvd);

  SelectAll(window->FileListBox1, {"big.bin"});
  window->SpeedButton2Click();
  ASSERT_FALSE(seen.empty());
  for (const Seen& s : seen) {
    EXPECT_EQ(s.step, "Sending big.bin");
    EXPECT_EQ(s.direction, 2);
    EXPECT_TRUE(s.blinking && s.gaugeShown);
  }
  EXPECT_EQ(seen.back().progress, 100);

  seen.clear();
  LocalFolder("c:\\get");
  SelectAll(window->ListBox2, {"big.bin"});
  window->SpeedButton4Click();
  ASSERT_FALSE(seen.empty());
  for (const Seen& s : seen) {
    EXPECT_EQ(s.step, "Getting big.bin");
    EXPECT_EQ(s.direction, 3);
    EXPECT_TRUE(s.blinking && s.gaugeShown);
  }
  EXPECT_EQ(seen.back().progress, 100);
  EXPECT_EQ(window->Label5->text().toStdString(), "");
  EXPECT_EQ(drive.ReadText("c:\\get\\big.bin"), std::string(300000, 'x'));
  ExpectIdle();
}

// The folder the user sees chosen is the local side: one click on a subfolder opens it, the
// file list shows its files, and a download lands there, not in the folder opened before.
TEST_F(TransferWindow, ADownloadLandsInTheFolderClickedOnce) {
  drive.Write("c:\\files\\notes.txt", "kept");
  std::filesystem::create_directories(drive.Host("c:\\files\\dl"));
  server.Put("notes.txt", "from the server");
  Connect();
  LocalFolder("c:\\files");
  forms::TDirectoryListBox* folders = window->DirectoryListBox1;
  const auto entries = folders->Entries();
  const int dl = static_cast<int>(std::find(entries.begin(), entries.end(), "C:\\files\\dl") -
                                  entries.begin());
  ASSERT_LT(dl, folders->count());
  const QRect entry = folders->visualItemRect(folders->item(dl));
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    folders->viewport()->mapTo(window.get(), entry.center()));

  ASSERT_EQ(folders->Directory(), "C:\\files\\dl");
  ASSERT_EQ(folders->selectedItems().size(), 1);
  EXPECT_EQ(folders->row(folders->selectedItems().front()), dl);
  EXPECT_EQ(window->FileListBox1->Directory(), "C:\\files\\dl");
  EXPECT_EQ(window->FileListBox1->Count(), 0);

  SelectAll(window->ListBox2, {"notes.txt"});
  window->SpeedButton3Click();
  EXPECT_EQ(drive.ReadText("c:\\files\\dl\\notes.txt"), "from the server");
  EXPECT_EQ(drive.ReadText("c:\\files\\notes.txt"), "kept");
  EXPECT_EQ(window->FileListBox1->Texts(), (Texts{"notes.txt"}));
  EXPECT_TRUE(user.Boxes().empty());
}

TEST_F(TransferWindow, KillAndRestoreSystemButtons) {
  ASSERT_TRUE(test::MakeKeySet());
  Connect();
  EXPECT_EQ(window->ComboBox1->count(), 2);

  // A system in place: Restore refuses.
  user.Ok("System in Place");
  window->Button4Click();

  user.Answer(core::IDYES, "Are you Sure?").Ok("System Files Killed");
  window->Button3Click();
  EXPECT_FALSE(drive.Exists(drive::kK1Dat));
  EXPECT_FALSE(drive.Exists(drive::kK2Dat));
  EXPECT_EQ(window->ComboBox1->count(), 2);  // the lists wait for the next activation
  window->ComboBox1->setEditText("typed");

  // Without a system, Restore System opens; its close re-activates this window, which
  // reloads the key components it brought.
  system_forms::TResSys restore;
  restore.FormCreate();
  system_forms::ResSys = &restore;
  user.OnModal([&](forms::TForm& shown) {
    EXPECT_EQ(&shown, &restore);
    EXPECT_TRUE(test::MakeKeySet());
    restore.Button2Click();
  });
  window->Button4Click();
  system_forms::ResSys = nullptr;
  EXPECT_EQ(user.ModalCaptions(), (Texts{"Restore System"}));
  EXPECT_EQ(window->ComboBox1->count(), 2);
  EXPECT_EQ(window->ComboBox1->currentText().toStdString(), "Road01");
  EXPECT_EQ(window->Label3->text().toStdString(), "Select Defined Setup to Connect.");
  EXPECT_TRUE(window->IsConnected());
}

}  // namespace
}  // namespace corvane
