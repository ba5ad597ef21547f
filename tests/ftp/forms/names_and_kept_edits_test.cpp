// The FTP window with names as users meet them and uploads that fail: a remote edit whose
// upload fails keeps the edit where no later download replaces it; remote names with a colon
// are file names; local files whose names are Latin-1 bytes go through every local operation
// by their own bytes. The real editor and the real dialogs are driven with real events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/forms/edit_form.h"
#include "ftp/forms/rename_form.h"
#include "platform/drive/known_paths.h"
#include "tests/ftp/forms/transfer_fixture.h"
#include "tests/support/hostile_ftp_server.h"

namespace corvane {
namespace {

using test::SelectAll;
using Texts = std::vector<std::string>;
namespace fs = std::filesystem;

// Latin-1 bytes, as a file from a Latin-1 server or an older disk is named.
const std::string kCafe = "caf\xe9.txt";
const std::string kCafeShown = "caf\xc3\xa9.txt";

class NamesAndKeptEdits : public test::TransferWindowTest {
 protected:
  void SetUp() override {
    TransferWindowTest::SetUp();
    editor_forms::EditFile = &editor;
    ftp_forms::Renm = &renm;
  }
  void TearDown() override {
    editor_forms::EditFile = nullptr;
    ftp_forms::Renm = nullptr;
    TransferWindowTest::TearDown();
  }

  // Connects the window's component to a scripted server, as the site click would (the
  // scripted server listens on a port of its own).
  void ConnectTo(const test::HostileFtpServer& hostile) {
    if (!window->isVisible()) {
      DefineSite();  // so that the activation loads quietly
      window->Show();
    }
    window->NMFTP1.Host = hostile.Address();
    window->NMFTP1.Port = hostile.Port();
    window->NMFTP1.UserID = "user";
    window->NMFTP1.Password = "secret";
    window->NMFTP1.TimeoutMs = 5000;
    window->NMFTP1.Connect();
  }

  // The user types a text, letters beyond ASCII included, as key events carrying it.
  static void TypeText(QWidget* widget, const QString& text) {
    for (const QChar letter : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
      QApplication::sendEvent(widget, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(letter));
      QApplication::sendEvent(widget, &release);
    }
  }

  // The user clicks an entry of a list (a plain click selects it alone).
  static void ClickEntry(QListWidget* list, int row) {
    ASSERT_GE(row, 0);
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(row)).center());
    ASSERT_TRUE(list->item(row)->isSelected());
  }
  static void ClickEntry(forms::TNameList* list, int row) {
    ASSERT_GE(row, 0);
    const QModelIndex entry = list->model()->index(row, 0);
    list->scrollTo(entry);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(entry).center());
    ASSERT_TRUE(list->IsSelected(row));
  }
  template <class List>
  static int RowOf(const List* list, const std::string& bytes) {
    const auto names = list->Names();
    const auto at = std::find(names.begin(), names.end(), bytes);
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
  }

  // The editor as the user drives it: checks what it shows, types `typed` at the top and
  // clicks Save (the test answers the "Saved" box in its turn). Returns, through `saved`, the bytes
  // the file holds right after the Save.
  void TypeAndSave(const std::string& expectShown, const std::string& typed, std::string* saved,
                   std::string* caption = nullptr) {
    user.OnModal([=, this](forms::TForm& shown) {
      EXPECT_EQ(&shown, &editor);
      if (caption) *caption = shown.Caption();
      EXPECT_EQ(editor.RichEdit1->toPlainText().toStdString(), expectShown);
      QTest::keyClicks(editor.RichEdit1, QString::fromStdString(typed));
      QTest::mouseClick(editor.SpeedButton4, Qt::LeftButton);
      if (saved) *saved = drive.ReadText(drive.ReadText(drive::kEditDat));
      if (shown.isVisible()) shown.Close();
    });
  }

  editor_forms::TEditFile editor;
  ftp_forms::TRenm renm;
};

// ---- A failed upload never costs the user an edit --------------------------------------

TEST_F(NamesAndKeptEdits, AFailedUploadKeepsTheEditAndTheNextEditTakesTheServersCopy) {
  const struct {
    const char* scenario;
    const char* told;  // in the failure's own words
  } cases[] = {
      {"stor-550", "550 Permission denied"},
      {"stor-421", "421"},
      {"stor-drop", ""},
      {"stor-cut-426", "426"},
      {"stor-cut-close", ""},
  };
  const std::string copy = "c:\\quorix\\ftp\\tmp\\notes.txt";
  const std::string kept = "c:\\quorix\\ftp\\unsent\\notes.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    test::HostileFtpServer hostile(c.scenario);
    hostile.Put("notes.txt", "server text");
    ConnectTo(hostile);
    window->ListBox2->Clear();
    window->ListBox2->AddName("notes.txt");
    window->ListBox2->SetSelected(0, true);

    // First Edit: the user types, saves; the upload fails.
    std::string saved;
    user.Answer(core::IDYES, "Are You Sure?").Ok("Saved").Ok("Edit Not Sent");
    TypeAndSave("server text", "my precious words ", &saved);
    window->Button6Click();
    ASSERT_EQ(saved, "my precious words server text");
    const std::string told = user.Boxes().back().text;
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    EXPECT_NE(told.find("Your edit is kept in " + kept + ", where no later Edit File replaces it."),
              std::string::npos)
        << told;
    EXPECT_EQ(user.Boxes().back().cursor, core::Cursor::Default);
    EXPECT_EQ(drive.ReadText(kept), saved);
    EXPECT_FALSE(drive.Exists(copy));
    EXPECT_FALSE(drive.Exists(drive::kEditDat));
    EXPECT_FALSE(drive.Exists(drive::kEditDone));
    EXPECT_EQ(window->Label5->text().toStdString(), "");  // no longer "Replacing..."
    ExpectIdle();

    // Second Edit: the server's copy (whatever part of the upload it kept) comes down and is
    // edited; the kept edit is untouched, byte for byte.
    // A dropped connection leaves the window as after Disconnect: the user connects again.
    if (!window->NMFTP1.Connected()) {
      ConnectTo(hostile);
      window->ListBox2->AddName("notes.txt");
    }
    const std::string onServer = hostile.Read("notes.txt");
    window->ListBox2->SetSelected(0, true);
    // Before the server's copy opens, the user is reminded of the kept edit and where it is.
    user.Answer(core::IDYES, "Are You Sure?").Ok("Unsent Edit Kept").Ok("Saved");
    std::string second;
    TypeAndSave(onServer, "again ", &second);
    window->Button6Click();
    const auto& boxes = user.Boxes();
    ASSERT_GE(boxes.size(), 2u);
    const auto& reminder = boxes[boxes.size() - 2];
    EXPECT_EQ(reminder.caption, "Unsent Edit Kept");
    EXPECT_NE(reminder.text.find("notes.txt that was not sent is kept in " + kept + "."),
              std::string::npos)
        << reminder.text;
    EXPECT_EQ(second, "again " + onServer);
    EXPECT_EQ(hostile.Read("notes.txt"), second);
    EXPECT_EQ(drive.ReadText(kept), saved);
    EXPECT_EQ(user.PendingAnswers(), 0u);
    ExpectIdle();
    fs::remove_all(drive.Host(drive::kUnsentFolder));
    window->NMFTP1.Disconnect();
  }
}

// ---- Names that are only unusual ------------------------------------------------------

TEST_F(NamesAndKeptEdits, RemoteNamesWithAColonAreFileNamesAndARefusedOneEndsNothing) {
  const Texts names = {"Z:tmp7.txt", "a:b.txt", "b..txt", "c:x.txt"};
  for (const auto& name : names) server.Put(name, "server " + name);
  Connect();
  LocalFolder("c:\\get");
  drive.Write("c:\\x.txt", "the user's file at the root");

  // Plain download: the refused name is told and skipped, the others arrive by their names.
  SelectAll(window->ListBox2, names);
  user.Ok("Invalid File Name");
  window->SpeedButton3Click();
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_NE(user.Boxes()[0].text.find("b..txt"), std::string::npos);
  for (const auto& name : {"Z:tmp7.txt", "a:b.txt", "c:x.txt"})
    EXPECT_EQ(test::ReadHostFile<std::string>(drive.Root() / "get" / name),
              std::string("server ") + name)
        << name;
  EXPECT_FALSE(fs::exists(drive.Root() / "get" / "b..txt"));
  EXPECT_EQ(drive.ReadText("c:\\x.txt"), "the user's file at the root");
  EXPECT_TRUE(window->ListBox2->SelectedNames().empty());  // the batch ran to its end
  ExpectIdle();

  // Remote edit of all four (listed a:b, b..txt, c:x, Z:tmp7): the editor is reached for
  // each name but the refused one.
  SelectAll(window->ListBox2, names);
  user.Answer(core::IDYES).Ok("Saved");
  user.Answer(core::IDYES).Ok("Invalid File Name");
  user.Answer(core::IDYES).Ok("Saved");
  user.Answer(core::IDYES).Ok("Saved");
  TypeAndSave("server a:b.txt", "2 ", nullptr);
  TypeAndSave("server c:x.txt", "3 ", nullptr);
  TypeAndSave("server Z:tmp7.txt", "1 ", nullptr);
  window->Button6Click();
  EXPECT_EQ(user.ModalCaptions().size(), 3u);
  EXPECT_EQ(Server("Z:tmp7.txt"), "1 server Z:tmp7.txt");
  EXPECT_EQ(Server("a:b.txt"), "2 server a:b.txt");
  EXPECT_EQ(Server("c:x.txt"), "3 server c:x.txt");
  EXPECT_EQ(Server("b..txt"), "server b..txt");
  EXPECT_EQ(test::ReadHostFile<std::string>(drive.Root() / "quorix" / "ftp" / "tmp" / "a:b.txt"),
            "2 server a:b.txt");
  EXPECT_EQ(drive.ReadText("c:\\x.txt"), "the user's file at the root");
  EXPECT_EQ(user.PendingAnswers(), 0u);
}

// ---- Local files whose names are not UTF-8 --------------------------------------------

TEST_F(NamesAndKeptEdits, ALatin1LocalFileGoesThroughEveryLocalOperationByItsBytes) {
  ASSERT_TRUE(test::MakeKeySet());
  const std::string content = "Latin-1 named file\r\nsecond line \xe9\r\n";
  drive.Write("c:\\lat\\" + kCafe, content);
  drive.Write("c:\\lat\\plain.txt", "p");
  Connect();
  LocalFolder("c:\\lat");
  auto* files = window->FileListBox1;
  ASSERT_EQ(files->Names(), (Texts{kCafe, "plain.txt"}));
  EXPECT_EQ(files->item(0)->text(), QString::fromUtf8(kCafeShown));

  // Plain upload, by a click on the entry and one on the button.
  ClickEntry(files, RowOf(files, kCafe));
  QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(Server(kCafe), content);
  EXPECT_EQ(window->ListBox2->Names(), (Texts{kCafe}));

  // Encrypted upload into another remote folder, then the decrypting download into a local
  // folder of a Latin-1 name: the program's own download must serve every local operation.
  server.Put("enc/.keep", "");
  window->Button5Click();
  RemoteFolder("enc");
  SetMode("Binary", false);
  ClickEntry(files, RowOf(files, kCafe));
  QTest::mouseClick(window->SpeedButton2, Qt::LeftButton);
  const std::string encrypted = Server("enc/" + kCafe);
  EXPECT_EQ(encrypted.substr(0, 10), "RVKQM27XHZ");
  EXPECT_EQ(encrypted.size(), content.size() + 10);

  const std::string back = "c:\\d\xe9j\xe0";
  LocalFolder(back);
  ASSERT_EQ(window->DirectoryListBox1->Directory(), "C:\\d\xe9j\xe0");
  EXPECT_EQ(window->DirectoryListBox1->item(window->DirectoryListBox1->count() - 1)
                ->text()
                .trimmed()
                .toStdString(),
            "d\xc3\xa9j\xc3\xa0");
  ClickEntry(window->ListBox2, RowOf(window->ListBox2, kCafe));
  QTest::mouseClick(window->SpeedButton4, Qt::LeftButton);
  EXPECT_EQ(drive.ReadText(back + "\\" + kCafe), content);
  ASSERT_EQ(files->Names(), (Texts{kCafe}));
  EXPECT_EQ(user.Boxes().size(), 0u) << user.Boxes().front().text;

  // Edit the downloaded file in the real editor and Save it in place.
  const std::string shownPath = "C:\\d\xc3\xa9j\xc3\xa0\\" + kCafeShown;
  std::string caption, saved;
  user.Ok("Saved");
  TypeAndSave("Latin-1 named file\nsecond line \xc3\xa9\n", "typed ", &saved, &caption);
  ClickEntry(files, 0);
  QTest::mouseClick(window->Button16, Qt::LeftButton);
  EXPECT_EQ(caption, "Editing " + shownPath);
  EXPECT_EQ(user.Boxes().back().text, "File " + shownPath + " was Saved.");
  EXPECT_EQ(drive.ReadText(back + "\\" + kCafe), "typed " + content);
  EXPECT_EQ(saved, "typed " + content);
  EXPECT_EQ(std::distance(fs::directory_iterator(drive.Host(back)), {}), 1)
      << "Save wrote no other file beside it";

  // Rename it through the real dialog.
  user.OnModal([&](forms::TForm& shown) {
    EXPECT_EQ(shown.Caption(), "Rename " + shownPath);
    renm.Edit1->setText(QString::fromUtf8("r\xc3\xa9sum\xc3\xa9.txt"));
    QTest::mouseClick(renm.Button2, Qt::LeftButton);
  });
  ClickEntry(files, 0);
  QTest::mouseClick(window->Button14, Qt::LeftButton);
  EXPECT_EQ(drive.ReadText(back + "\\r\xc3\xa9sum\xc3\xa9.txt"), "typed " + content);
  EXPECT_FALSE(fs::exists(drive.Host(back) / kCafe));
  EXPECT_EQ(files->Names(), (Texts{"r\xc3\xa9sum\xc3\xa9.txt"}));

  // Delete the first one, answering Yes.
  LocalFolder("c:\\lat");
  user.Answer(core::IDYES, "Are You Sure?");
  ClickEntry(files, RowOf(files, kCafe));
  QTest::mouseClick(window->Button13, Qt::LeftButton);
  EXPECT_EQ(user.Boxes().back().text, "File C:\\lat\\" + kCafeShown +
                                          " is selected for Deletion.  Do you wish to Delete "
                                          "this file?");
  EXPECT_FALSE(fs::exists(drive.Root() / "lat" / kCafe));
  EXPECT_EQ(files->Names(), (Texts{"plain.txt"}));
  EXPECT_EQ(user.PendingAnswers(), 0u);
}

// ---- Path limits count what their message says -----------------------------------------

TEST_F(NamesAndKeptEdits, APathOfTwoByteLettersIsCountedInCharactersForDeleteAndRename) {
  std::string letters;
  for (int i = 0; i < 71; ++i) letters += "\xd0\x96";  // 71 letters, 142 bytes
  // 152 characters, 294 bytes: within the 255 characters a local path may have.
  const std::string folder = "c:\\" + letters + "\\" + letters;
  drive.Write(folder + "\\a.txt", "a");
  drive.Write(folder + "\\b.txt", "b");
  Connect();
  LocalFolder(folder);
  auto* files = window->FileListBox1;

  // The new name, 54 characters in 104 bytes, is taken whole: answers count characters.
  std::string renamed;
  for (int i = 0; i < 50; ++i) renamed += "\xd0\x96";
  renamed += ".txt";
  user.OnModal([&](forms::TForm&) {
    TypeText(renm.Edit1, QString::fromStdString(renamed));
    QTest::mouseClick(renm.Button2, Qt::LeftButton);
  });
  ClickEntry(files, RowOf(files, "a.txt"));
  QTest::mouseClick(window->Button14, Qt::LeftButton);
  EXPECT_EQ(drive.ReadText(folder + "\\" + renamed), "a");

  user.Answer(core::IDYES, "Are You Sure?");
  ClickEntry(files, RowOf(files, "b.txt"));
  QTest::mouseClick(window->Button13, Qt::LeftButton);
  EXPECT_FALSE(drive.Exists(folder + "\\b.txt"));
  EXPECT_EQ(files->Names(), (Texts{renamed}));
  // The editor reads edit.dat by bytes: there the same path is refused, in bytes.
  user.Ok("Path Too Long");
  ClickEntry(files, 0);
  QTest::mouseClick(window->Button16, Qt::LeftButton);
  EXPECT_NE(user.Boxes().back().text.find("is longer than 254 bytes."), std::string::npos)
      << user.Boxes().back().text;
  EXPECT_EQ(user.PendingAnswers(), 0u);
}

}  // namespace
}  // namespace corvane
