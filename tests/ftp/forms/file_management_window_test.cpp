// The FTP window's file management against a real server on loopback, with the scripted user
// answering the questions and playing the dialogs and the editor: deletes, renames, folders
// and edits on both sides, the reloads that follow, and the names that are refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/forms/edit_form.h"
#include "ftp/forms/local_dir_form.h"
#include "ftp/forms/remote_dir_form.h"
#include "ftp/forms/rename_form.h"
#include "ftp/hand_over.h"
#include "platform/drive/known_paths.h"
#include "tests/ftp/forms/transfer_fixture.h"

namespace corvane {
namespace {

using test::SelectAll;
using Texts = std::vector<std::string>;
namespace fs = std::filesystem;

class FileManagement : public test::TransferWindowTest {
 protected:
  void SetUp() override {
    TransferWindowTest::SetUp();
    // SetUp points the window's global form pointers at this fixture's own dialogs and editor
    // after the base set-up. The scripted user's handlers can then press these forms' buttons and
    // fill their edits, and they must be set before any handler shows a form.
    ftp_forms::Renm = &renm;
    ftp_forms::CrDir = &crDir;
    ftp_forms::RCrDir = &rcrDir;
    editor_forms::EditFile = &editor;
  }
  void TearDown() override {
    // The globals are cleared before the base tear-down, so none of them is left pointing at a
    // member that is about to be destroyed.
    ftp_forms::Renm = nullptr;
    ftp_forms::CrDir = nullptr;
    ftp_forms::RCrDir = nullptr;
    editor_forms::EditFile = nullptr;
    TransferWindowTest::TearDown();
  }

  // Shows the window with a site defined but not connected: every activation (each modal
  // dialog closing) then loads quietly.
  void ShowUnconnected() {
    DefineSite();
    window->Show();
  }

  // The user answers a name dialog: types `name` and confirms, or leaves it with Exit.
  void AnswerDialog(ftp_forms::THandOverDialog& dialog, QPushButton* confirm, QPushButton* exit,
                    std::optional<std::string> name) {
    // The lambda holds the dialog by reference and copies the buttons and the optional name. The
    // dialog is a fixture member, so it outlives the queued answer. With no name, only Exit is
    // clicked and the edit is left as it was.
    user.OnModal([&dialog, confirm, exit, name](forms::TForm&) {
      if (!name) return exit->click();
      dialog.Edit1->setText(QString::fromStdString(*name));
      confirm->click();
    });
  }
  void Rename(std::optional<std::string> name) {
    // On the rename dialog Button2 confirms and Button1 exits, the same buttons the remote-rename
    // test clicks by hand.
    AnswerDialog(renm, renm.Button2, renm.Button1, std::move(name));
  }

  // The editor as the user drives it: `edit` changes the file edit.dat names and, when
  // `save`, the editor writes it and leaves its saved mark.
  void PlayEditor(bool save, std::string newText, std::string* seenPath = nullptr,
                  std::string* seenText = nullptr) {
    // Each call queues one modal answer, and queued answers are taken in the order they were
    // queued, as the rename tests show through their captions.
    user.OnModal([this, save, newText, seenPath, seenText](forms::TForm& shown) {
      EXPECT_EQ(&shown, &editor);
      // The handler reads the path from edit.dat, the same file the window fills before it shows
      // the editor, so the new text lands in the file the window uploads. The "Done" written to
      // kEditDone is the saved mark that decides whether anything goes back.
      const std::string path = drive.ReadText(drive::kEditDat);
      if (seenPath) *seenPath = path;
      if (seenText) *seenText = drive.ReadText(path);
      if (save) {
        drive.Write(path, newText);
        drive.Write(drive::kEditDone, "Done");
      }
      // Closing the shown form ends its modal run, and the window's handler then goes on with the
      // upload or the clean-up.
      shown.Close();
    });
  }

  ftp_forms::TRenm renm;
  ftp_forms::TCrDir crDir;
  ftp_forms::TRCrDir rcrDir;
  editor_forms::TEditFile editor;
};

// ---- Remote side -------------------------------------------------------------------------

TEST_F(FileManagement, RemoteDeleteFollowsTheAnswersAndReloadsOnlyTheFileList) {
  // Each case gives the answers to the questions about a, b and c, the files that should remain,
  // and whether the file list is listed again. For example, Yes then Cancel deletes a, and Cancel
  // ends the run before b and c are asked about. b and c remain, and the reload brings in "new".
  const struct {
    std::vector<int> answers;
    Texts left;  // of a, b, c
    bool reloaded;
  } cases[] = {
      {{core::IDYES, core::IDCANCEL}, {"b", "c"}, true},
      {{core::IDNO, core::IDNO, core::IDNO}, {"a", "b", "c"}, false},
      {{core::IDNO, core::IDYES, core::IDNO}, {"a", "c"}, true},
  };
  // The docs folder gives the folder list an entry to select, so the test can check that a file
  // delete leaves that selection alone.
  server.Put("docs/inner.txt", "i");
  Connect();
  for (const auto& c : cases) {
    // The files are made again for each case, because earlier cases delete some of them.
    for (const char* name : {"a", "b", "c"}) server.Put(name, name);
    // Button5 reloads, so both lists show the fresh a, b and c before anything is selected.
    window->Button5Click();
    SelectAll(window->ListBox1, {"docs"});
    SelectAll(window->ListBox2, {"a", "b", "c"});
    // Made after the last listing: shows only when the file list is listed again.
    server.Put("new", "n");
    server.Put("newdir/x", "x");
    // This is the index of the first box this case adds, so the check below reads this case's
    // question about a and not an earlier one.
    const std::size_t asked = user.Boxes().size();
    for (int answer : c.answers) user.Answer(answer, "Are You Sure?");
    window->Button7Click();
    EXPECT_EQ(user.Boxes()[asked].text,
              " The Remote File a is selected for Deletion.  Do you wish to Delete this file?");
    for (const char* name : {"a", "b", "c"}) {
      const bool kept = std::find(c.left.begin(), c.left.end(), name) != c.left.end();
      EXPECT_EQ(fs::exists(server.Root() / name), kept) << name;
    }
    Texts expected = c.left;
    // The reload lists the survivors followed by "new". newdir is a folder, and it does not show
    // because the folder list is not reloaded. When every answer is No, nothing is deleted and the
    // list keeps a, b and c.
    if (c.reloaded) {
      expected.push_back("new");
    } else {
      expected = {"a", "b", "c"};
    }
    EXPECT_EQ(window->ListBox2->Texts(), expected);
    // The folder list keeps its entries and its selection either way.
    EXPECT_EQ(window->ListBox1->Texts(), (Texts{"..", "docs"}));
    EXPECT_EQ(window->ListBox1->SelectedNames(), (Texts{"docs"}));
    // Clean-up, so the next case starts from a, b and c with no late arrivals.
    for (const char* name : {"a", "b", "c", "new"}) fs::remove(server.Root() / name);
    fs::remove_all(server.Root() / "newdir");
  }
  // After all three runs the cursor is back to the arrow and the status line is blank.
  EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);
  EXPECT_EQ(window->Label5->text().toStdString(), "");
}

TEST_F(FileManagement, RemoteRenameAsksEachNameAndReloadsBothListsWithDotDotFirst) {
  server.Put("one.txt", "1");
  server.Put("two.txt", "2");
  Connect();
  // "later" is made after the connect, so it shows only if the rename also reloads the folder
  // list.
  server.Put("later/x", "x");
  SelectAll(window->ListBox2, {"one.txt", "two.txt"});
  std::vector<std::string> captions;
  user.OnModal([&](forms::TForm& shown) {
    captions.push_back(shown.Caption());
    renm.Button1->click();  // Exit: the first file keeps its name
  });
  user.OnModal([&](forms::TForm& shown) {
    captions.push_back(shown.Caption());
    renm.Edit1->setText("deux.txt");
    renm.Button2->click();
  });
  window->Button8Click();
  EXPECT_EQ(captions, (Texts{"Rename one.txt", "Rename two.txt"}));
  EXPECT_EQ(Server("one.txt"), "1");
  EXPECT_EQ(Server("deux.txt"), "2");
  EXPECT_FALSE(fs::exists(server.Root() / "two.txt"));
  // Both lists are read again: the folder list shows "later" after "..", and the file list is
  // sorted by name.
  EXPECT_EQ(window->ListBox1->Texts(), (Texts{"..", "later"}));
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"deux.txt", "one.txt"}));
  // ren.dat keeps the last name that was confirmed.
  EXPECT_EQ(drive.ReadText(drive::kRenDat), "deux.txt");

  // Every dialog left with Exit: nothing renamed, nothing listed again.
  server.Put("unseen", "u");
  SelectAll(window->ListBox2, {"one.txt"});
  Rename(std::nullopt);
  window->Button8Click();
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"deux.txt", "one.txt"}));
  // The ren.dat left by the first run is gone after a run in which every dialog was left with
  // Exit.
  EXPECT_FALSE(drive.Exists(drive::kRenDat));

  // Nothing selected.
  window->ListBox2->ClearSelection();
  user.Ok("No Files Selected");
  window->Button8Click();
  EXPECT_EQ(user.Boxes().back().text, "There are no Files selected to Rename.");
}

TEST_F(FileManagement, RemoteMakeDirMakesTheTypedFolderAndExitCallsNothing) {
  Connect();
  server.Put("unseen", "u");
  AnswerDialog(rcrDir, rcrDir.Button1, rcrDir.Button2, std::nullopt);
  window->Button9Click();
  // The server root holds one entry, the "unseen" file, so Exit made no folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(server.Root()), {}), 1);
  // The file list was empty at connect and stays empty, so nothing was reloaded.
  EXPECT_EQ(window->ListBox2->Count(), 0);  // no reload

  AnswerDialog(rcrDir, rcrDir.Button1, rcrDir.Button2, "made");
  window->Button9Click();
  // With a name typed, the folder is made and both lists are reloaded, which brings in "unseen".
  EXPECT_TRUE(fs::is_directory(server.Root() / "made"));
  EXPECT_EQ(window->ListBox1->Texts(), (Texts{"..", "made"}));
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"unseen"}));
  // The answer file of the create dialog does not remain after the run.
  EXPECT_FALSE(drive.Exists(drive::kRemoteCrt));

  // An answer left over from an earlier run is not taken for this one's.
  drive.Write(drive::kRemoteCrt, "stale");
  AnswerDialog(rcrDir, rcrDir.Button1, rcrDir.Button2, std::nullopt);
  window->Button9Click();
  EXPECT_FALSE(fs::exists(server.Root() / "stale"));
}

TEST_F(FileManagement, RemoteDeleteDirAsksForTheSelectedFolder) {
  // Put needs a file inside the folder; removing that file leaves "old" as an empty folder.
  server.Put("old/.keep", "");
  fs::remove(server.Root() / "old" / ".keep");
  server.Put("kept/x", "x");
  Connect();
  // Cancel and No leave the folder in place, and only the third run's Yes deletes it. The
  // selection is made again before each click.
  for (int answer : {core::IDCANCEL, core::IDNO, core::IDYES}) {
    SelectAll(window->ListBox1, {"old"});
    user.Answer(answer, "Are You Sure?");
    window->Button10Click();
  }
  EXPECT_EQ(user.Boxes().back().text,
            " The Remote Directory old is selected for Deletion.  Do you wish to Delete this "
            "Directory?");
  EXPECT_FALSE(fs::exists(server.Root() / "old"));
  // The folder list is reloaded without "old".
  EXPECT_EQ(window->ListBox1->Texts(), (Texts{"..", "kept"}));

  window->ListBox1->ClearSelection();
  user.Ok("No Files Selected");
  window->Button10Click();
  EXPECT_EQ(user.Boxes().back().text, "There are no Files selected to Delete.");
}

TEST_F(FileManagement, RemoteEditDownloadsEditsAndUploadsOnlyWhatTheEditorSaved) {
  server.Put("notes.txt", "old text");
  server.Put("other.txt", "other");
  Connect();
  // This is the local copy the remote edit downloads into and the editor is given.
  const std::string copy = "c:\\quorix\\ftp\\tmp\\notes.txt";

  // Saved: the server's file is replaced by the edited copy.
  SelectAll(window->ListBox2, {"notes.txt"});
  user.Answer(core::IDYES, "Are You Sure?");
  std::string seenPath, seenText;
  PlayEditor(true, "new text", &seenPath, &seenText);
  window->Button6Click();
  EXPECT_EQ(user.Boxes()[0].text,
            " The Remote File notes.txt is selected for Editing.  Do you wish to Edit this file?");
  EXPECT_EQ(seenPath, copy);
  EXPECT_EQ(seenText, "old text");  // the editor found the downloaded copy
  EXPECT_EQ(Server("notes.txt"), "new text");
  // edit.dat and the saved mark are both removed once the run is over.
  EXPECT_FALSE(drive.Exists(drive::kEditDat));
  EXPECT_FALSE(drive.Exists(drive::kEditDone));
  EXPECT_EQ(drive.ReadText(copy), "new text");  // the copy stays
  // The edit clears the file list's selection when it finishes.
  EXPECT_TRUE(window->ListBox2->SelectedNames().empty());
  EXPECT_EQ(window->Label5->text().toStdString(), "");
  ExpectIdle();

  // Left without saving: nothing is uploaded; the fresh copy stays in the tmp folder.
  server.Put("notes.txt", "server side");
  SelectAll(window->ListBox2, {"notes.txt"});
  user.Answer(core::IDYES);
  PlayEditor(false, "");
  window->Button6Click();
  EXPECT_EQ(Server("notes.txt"), "server side");
  EXPECT_EQ(drive.ReadText(copy), "server side");
  EXPECT_FALSE(drive.Exists(drive::kEditDat));
  ExpectIdle();

  // No for one, Cancel for the next: no editor at all.
  SelectAll(window->ListBox2, {"notes.txt", "other.txt"});
  // No on the first file and Cancel on the second open no editor, so the two editor runs above
  // remain the only modal forms shown.
  user.Answer(core::IDNO).Answer(core::IDCANCEL);
  window->Button6Click();
  EXPECT_EQ(user.ModalCaptions().size(), 2u);
}

TEST_F(FileManagement, RemoteEditShowsItsStepsAndAFailedDownloadLeavesTheWindowAtRest) {
  // The file is large so that the packet handlers fire; the assert below depends on at least one
  // step being recorded.
  server.Put("big.txt", std::string(200000, 'b'));
  server.Put("gone.txt", "g");
  Connect();
  std::vector<std::string> steps;
  // The wrapper runs the window's own handler first and then records the status line. While
  // packets arrive it expects the blink timer, the gauge and the hourglass to be on.
  window->NMFTP1.OnPacketRecvd = [&] {
    window->NMFTP1PacketRecvd();
    steps.push_back(window->Label5->text().toStdString());
    EXPECT_TRUE(window->Timer1->Enabled());
    EXPECT_TRUE(window->CGauge1->isVisible());
    EXPECT_EQ(user.CurrentCursor(), core::Cursor::HourGlass);
  };
  window->NMFTP1.OnPacketSent = [&] {
    window->NMFTP1PacketSent();
    steps.push_back(window->Label5->text().toStdString());
  };
  SelectAll(window->ListBox2, {"big.txt"});
  user.Answer(core::IDYES);
  // Writing the saved mark makes the edit upload the file, which is why the last recorded step is
  // "Replacing...".
  user.OnModal([&](forms::TForm& shown) {
    // While the editor is open the transfer is over: no blink, no gauge, the arrow.
    EXPECT_FALSE(window->Timer1->Enabled());
    EXPECT_TRUE(window->CGauge1->isHidden());
    EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);
    drive.Write(drive::kEditDone, "Done");
    shown.Close();
  });
  window->Button6Click();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "Getting big.txt");
  EXPECT_EQ(steps.back(), "Replacing...");

  // The file went away on the server: the error is shown over a window at rest, and
  // edit.dat does not outlive the run.
  window->NMFTP1.OnPacketRecvd = nullptr;
  window->NMFTP1.OnPacketSent = nullptr;
  fs::remove(server.Root() / "gone.txt");
  SelectAll(window->ListBox2, {"gone.txt"});
  // Yes answers the question and Ok answers the error box.
  user.Answer(core::IDYES).Ok();
  // The failure comes out through RunGuarded as a box whose text begins with the server's 550
  // reply.
  forms::RunGuarded([&] { window->Button6Click(); });
  EXPECT_EQ(user.Boxes().back().text.substr(0, 4), "550 ");
  EXPECT_EQ(user.Boxes().back().cursor, core::Cursor::Default);
  EXPECT_EQ(window->Label5->text().toStdString(), "");
  ExpectIdle();
  EXPECT_FALSE(drive.Exists(drive::kEditDat));
}

TEST_F(FileManagement, ARefusedNameInTheMiddleOfAnEditRunIsSkipped) {
  server.Put("a.txt", "a");
  server.Put("b..txt", "b");
  server.Put("bell\x07.txt", "bell");
  server.Put("c.txt", "c");
  Connect();
  SelectAll(window->ListBox2, {"a.txt", "b..txt", "c.txt"});
  // The bell's name shows its control character as a replacement mark.
  window->ListBox2->SetSelected(2, true);
  ASSERT_EQ(window->ListBox2->SelectedNames(), (Texts{"a.txt", "b..txt", "bell\x07.txt", "c.txt"}));
  // The answers follow the four files in turn. a gets Yes. b..txt gets Yes and then the refusal
  // box. The bell file gets Yes and then its refusal. c gets Yes. So boxes[2] is the refusal for
  // b..txt, and the editor runs only for a and c.
  user.Answer(core::IDYES).Answer(core::IDYES).Ok("Invalid File Name").Answer(core::IDYES);
  user.Ok("Invalid File Name").Answer(core::IDYES);
  PlayEditor(true, "A");
  PlayEditor(true, "C");
  window->Button6Click();
  EXPECT_EQ(user.ModalCaptions().size(), 2u);
  EXPECT_NE(user.Boxes()[2].text.find("b..txt"), std::string::npos);
  EXPECT_EQ(Server("a.txt"), "A");
  EXPECT_EQ(Server("c.txt"), "C");
  EXPECT_EQ(Server("b..txt"), "b");
  // Nothing is downloaded for the refused name.
  EXPECT_FALSE(drive.Exists("c:\\quorix\\ftp\\b..txt"));
  // The tmp folder holds only the two copies that were edited.
  EXPECT_EQ(std::distance(fs::directory_iterator(drive.Host(drive::kTmpFolder)), {}), 2);
}

TEST_F(FileManagement, RemoteCommandsNeedAConnectionAndASelection) {
  ShowUnconnected();
  const struct {
    void (ftp_forms::TFTPCon::*handler)();
    const char* none;  // nullptr: no selection gate
  } cases[] = {
      {&ftp_forms::TFTPCon::Button7Click, "There are no Files selected to Delete."},
      {&ftp_forms::TFTPCon::Button9Click, nullptr},
      {&ftp_forms::TFTPCon::Button10Click, "There are no Files selected to Delete."},
      {&ftp_forms::TFTPCon::Button6Click, "There are no Files selected to Edit."},
  };
  for (const auto& c : cases) {
    user.Ok("No Connection");
    (window.get()->*c.handler)();
    EXPECT_EQ(user.Boxes().back().text, "You are not connected to a FTP Server.");
  }
  // Rename asks no connection: after Disconnect the empty lists answer.
  user.Ok("No Files Selected");
  window->Button8Click();
  // Rename used exactly the one queued Ok and opened no dialog.
  EXPECT_EQ(user.PendingAnswers(), 0u);
  EXPECT_TRUE(user.ModalCaptions().empty());
}

TEST_F(FileManagement, ResetClearsTheSelectionsOfItsSide) {
  server.Put("d/x", "x");
  server.Put("r.txt", "r");
  drive.Write("c:\\s\\l.txt", "l");
  Connect();
  LocalFolder("c:\\s");
  SelectAll(window->ListBox1, {"d"});
  SelectAll(window->ListBox2, {"r.txt"});
  SelectAll(window->FileListBox1, {"l.txt"});
  // Button11 clears only the local file selection, and the remote file list keeps its selection.
  window->Button11Click();
  EXPECT_TRUE(window->FileListBox1->SelectedTexts().empty());
  EXPECT_EQ(window->ListBox2->SelectedNames(), (Texts{"r.txt"}));
  // Button12 clears the selections of both remote lists.
  window->Button12Click();
  EXPECT_TRUE(window->ListBox1->SelectedNames().empty());
  EXPECT_TRUE(window->ListBox2->SelectedNames().empty());
}

TEST_F(FileManagement, EachButtonRunsItsHandlerWhenClicked) {
  ShowUnconnected();
  const struct {
    QPushButton* button;
    const char* caption;  // of the box its gate shows; nullptr: a dialog opens
    const char* text;
  } cases[] = {
      {window->Button13, "No Files Selected", "There are no Files selected to Delete."},
      {window->Button14, "No Files Selected", "There are no Files selected to Rename."},
      {window->Button16, "No Files Selected", "There are no Files selected to Edit."},
      {window->Button7, "No Connection", "You are not connected to a FTP Server."},
      {window->Button8, "No Files Selected", "There are no Files selected to Rename."},
      {window->Button9, "No Connection", "You are not connected to a FTP Server."},
      {window->Button10, "No Connection", "You are not connected to a FTP Server."},
      {window->Button6, "No Connection", "You are not connected to a FTP Server."},
      {window->Button15, nullptr, "Create Directory from C:\\"},
  };
  for (const auto& c : cases) {
    if (c.caption) {
      user.Ok(c.caption);
    } else {
      user.OnModal([&](forms::TForm& shown) {
        EXPECT_EQ(shown.Caption(), c.text);
        crDir.Button2->click();
      });
    }
    // A press and a release at the button's centre, sent straight to the button, make a real
    // click. This checks that each button is wired to its handler, not just that the handler
    // works.
    const QPointF at = QPointF(c.button->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, c.button->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, c.button->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(c.button, &release);
    if (c.caption) {
      EXPECT_EQ(user.Boxes().back().text, c.text) << c.button->text().toStdString();
    }
  }
  // Every queued answer was used, and only Button15 opened a form.
  EXPECT_EQ(user.PendingAnswers(), 0u);
  EXPECT_EQ(user.ModalCaptions().size(), 1u);
}

// ---- Names the server lists that are not plain --------------------------------------------

TEST_F(FileManagement, ANameThatIsNotUtf8IsShownReadablyAndActedOnByItsBytes) {
  const std::string latin1 = "latin1-\xe9t\xe9.txt";
  server.Put(latin1, "accents");
  server.Put("keep.txt", "k");
  Connect();
  // Names keeps the raw bytes the server listed, sorted after keep.txt.
  ASSERT_EQ(window->ListBox2->Names(), (Texts{"keep.txt", latin1}));
  // The shown text of the same row is the UTF-8 form given here.
  EXPECT_EQ(window->ListBox2->Text(1), "latin1-\xc3\xa9t\xc3\xa9.txt");

  // Download, by its own bytes, into a local file of the same bytes.
  LocalFolder("c:\\get");
  // The row is picked by index, because its shown text differs from its bytes.
  window->ListBox2->SetSelected(1, true);
  window->SpeedButton3Click();
  // The local file is named with the same raw bytes as the remote one.
  EXPECT_EQ(test::ReadHostFile<std::string>(drive.Host("c:\\get") / latin1), "accents");

  // Edit it.
  window->ListBox2->SetSelected(1, true);
  user.Answer(core::IDYES);
  PlayEditor(true, "edited");
  window->Button6Click();
  EXPECT_EQ(Server(latin1), "edited");

  // Rename it; the dialog shows the name readably.
  window->ListBox2->SetSelected(1, true);
  user.OnModal([&](forms::TForm& shown) {
    EXPECT_EQ(QString::fromStdString(shown.Caption()),
              QString::fromUtf8("Rename latin1-\xc3\xa9t\xc3\xa9.txt"));
    renm.Edit1->setText("plain.txt");
    renm.Button2->click();
  });
  window->Button8Click();
  EXPECT_EQ(Server("plain.txt"), "edited");

  // Delete one by its bytes.
  server.Put(latin1, "again");
  window->Button5Click();
  SelectAll(window->ListBox2, {});
  window->ListBox2->SetSelected(1, true);
  ASSERT_EQ(window->ListBox2->SelectedNames(), (Texts{latin1}));
  user.Answer(core::IDYES);
  window->Button7Click();
  EXPECT_FALSE(fs::exists(server.Root() / latin1));
  // The list is reloaded after the delete and shows the survivor and the renamed file.
  EXPECT_EQ(window->ListBox2->Names(), (Texts{"keep.txt", "plain.txt"}));
}

TEST_F(FileManagement, NamesWithControlCharactersNeverBecomeLocalPaths) {
  server.Put("esc\x1b.txt", "escape");
  server.Put("next.txt", "n");
  Connect();
  LocalFolder("c:\\get");
  drive.Write("c:\\get\\victim.txt", "the user's own");
  // A NUL cannot be in a server's file name on disk, but a listing line can carry one.
  window->ListBox2->AddName(std::string("victim.txt\0", 11));
  // The explicit lengths keep the NUL inside each string. 11 is the 10 characters of "victim.txt"
  // plus the NUL. 13 is 3 characters, the NUL and 9 more.
  window->ListBox2->AddName(std::string("nul\0after.txt", 13));
  SelectAll(window->ListBox2, {});
  for (int row = 0; row < window->ListBox2->Count(); ++row)
    window->ListBox2->SetSelected(row, true);
  // Four names are selected: the escape file, next.txt and the two added rows.
  ASSERT_EQ(window->ListBox2->SelectedNames().size(), 4u);
  // Three refusals are expected, for the escape name and the two names with a NUL; only next.txt
  // downloads.
  user.Ok("Invalid File Name").Ok("Invalid File Name").Ok("Invalid File Name");
  window->SpeedButton3Click();
  EXPECT_EQ(drive.ReadText("c:\\get\\victim.txt"), "the user's own");
  EXPECT_EQ(drive.ReadText("c:\\get\\next.txt"), "n");
  EXPECT_FALSE(drive.Exists("c:\\get\\nul"));
  // The folder holds only victim.txt and next.txt.
  EXPECT_EQ(std::distance(fs::directory_iterator(drive.Host("c:\\get")), {}), 2);
  for (const auto& box : user.Boxes())
    EXPECT_EQ(box.text.find('\0'), std::string::npos) << "the message shows no raw NUL";

  // The remote edit refuses them alike, before anything is written for them.
  window->ListBox2->SetSelected(0, true);  // esc\x1b.txt
  user.Answer(core::IDYES).Ok("Invalid File Name");
  window->Button6Click();
  EXPECT_TRUE(user.ModalCaptions().empty());
  EXPECT_FALSE(drive.Exists(drive::kEditDat));
  // The tmp folder stays empty because the refusal comes before the download.
  EXPECT_EQ(std::distance(fs::directory_iterator(drive.Host(drive::kTmpFolder)), {}), 0);
}

// ---- Local side ---------------------------------------------------------------------------

TEST_F(FileManagement, LocalDeleteFollowsTheAnswersAndRefreshesAfterAYes) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    drive.Write(std::string("c:\\s\\") + name, name);
  ShowUnconnected();
  LocalFolder("c:\\s");
  SelectAll(window->FileListBox1, {"a.txt", "b.txt", "c.txt"});
  drive.Write("c:\\s\\d.txt", "d");  // shows once the list is read again
  // The first answer is No for each of the three files, so nothing is deleted and the list is not
  // read again, which is why d.txt does not show.
  user.Answer(core::IDNO, "Are You Sure?").Answer(core::IDNO).Answer(core::IDNO);
  window->Button13Click();
  EXPECT_EQ(window->FileListBox1->Texts(), (Texts{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(user.Boxes()[0].text,
            "File C:\\s\\a.txt is selected for Deletion.  Do you wish to Delete this file?");

  // Yes deletes a.txt and Cancel ends the run. The refresh that follows brings in d.txt.
  user.Answer(core::IDYES).Answer(core::IDCANCEL);
  window->Button13Click();
  EXPECT_FALSE(drive.Exists("c:\\s\\a.txt"));
  EXPECT_EQ(window->FileListBox1->Texts(), (Texts{"b.txt", "c.txt", "d.txt"}));
  // Three boxes from the first run plus two from the second make five.
  EXPECT_EQ(user.Boxes().size(), 5u);

  window->FileListBox1->ClearSelection();
  user.Ok("No Files Selected");
  window->Button13Click();
  EXPECT_EQ(user.Boxes().back().text, "There are no Files selected to Delete.");
}

TEST_F(FileManagement, LocalRenameWithExitOnTheFirstOfTwo) {
  drive.Write("c:\\s\\one.txt", "1");
  drive.Write("c:\\s\\two.txt", "2");
  drive.Write("c:\\s\\taken.txt", "mine");
  ShowUnconnected();
  LocalFolder("c:\\s");
  SelectAll(window->FileListBox1, {"one.txt", "two.txt"});
  std::vector<std::string> captions;
  user.OnModal([&](forms::TForm& shown) {
    captions.push_back(shown.Caption());
    renm.Button1->click();
  });
  user.OnModal([&](forms::TForm& shown) {
    captions.push_back(shown.Caption());
    renm.Edit1->setText("second.txt");
    renm.Button2->click();
  });
  window->Button14Click();
  EXPECT_EQ(captions, (Texts{"Rename C:\\s\\one.txt", "Rename C:\\s\\two.txt"}));
  // one.txt keeps its name through Exit, and two.txt becomes second.txt.
  EXPECT_EQ(window->FileListBox1->Texts(), (Texts{"one.txt", "second.txt", "taken.txt"}));
  EXPECT_EQ(drive.ReadText(drive::kRenDat), "second.txt");

  // A name that another file has: that file is not replaced.
  SelectAll(window->FileListBox1, {"one.txt"});
  Rename("taken.txt");
  window->Button14Click();
  EXPECT_EQ(drive.ReadText("c:\\s\\taken.txt"), "mine");
  EXPECT_EQ(drive.ReadText("c:\\s\\one.txt"), "1");
}

TEST_F(FileManagement, LocalMakeDirUnderA120CharacterPath) {
  // "c:\" plus 117 characters gives the 120-character path asserted below.
  const std::string folder = "c:\\" + std::string(117, 'p');
  ShowUnconnected();
  LocalFolder(folder);
  const std::string shown = window->DirectoryListBox1->Directory();
  ASSERT_EQ(shown.size(), 120u);
  user.OnModal([&](forms::TForm& dialog) {
    // The caption carries only the first 79 characters of the path, while create.dat holds the
    // whole of it.
    EXPECT_EQ(dialog.Caption(), "Create Directory from " + shown.substr(0, 79));
    EXPECT_EQ(drive.ReadText(drive::kCreateDat), shown);
    crDir.Edit1->setText("inner");
    crDir.Button1->click();
  });
  window->Button15Click();
  EXPECT_TRUE(fs::is_directory(drive.Host(shown + "\\inner")));
  // create.dat is removed after the dialog closes.
  EXPECT_FALSE(drive.Exists(drive::kCreateDat));
  const auto entries = window->DirectoryListBox1->Entries();
  // The folder list is read again and includes the new folder.
  EXPECT_NE(std::find(entries.begin(), entries.end(), shown + "\\inner"), entries.end());
}

TEST_F(FileManagement, LocalEditHandsThePathToTheEditorAndCleansUp) {
  drive.Write("c:\\s\\a.txt", "a");
  drive.Write("c:\\s\\b.txt", "b");
  drive.Write(drive::kEditDone, "Done");  // left from a run that ended badly
  ShowUnconnected();
  LocalFolder("c:\\s");
  SelectAll(window->FileListBox1, {"a.txt", "b.txt"});
  Texts edited;
  user.OnModal([&](forms::TForm& shown) {
    // The stale saved mark is removed before the editor shows, so it cannot count as a save.
    EXPECT_FALSE(drive.Exists(drive::kEditDone));
    edited.push_back(drive.ReadText(drive::kEditDat));
    drive.Write(edited.back(), "A");
    drive.Write(drive::kEditDone, "Done");
    shown.Close();
  });
  // The second file is closed without saving, so b.txt keeps its text.
  user.OnModal([&](forms::TForm& shown) {
    edited.push_back(drive.ReadText(drive::kEditDat));
    shown.Close();
  });
  window->Button16Click();
  // The editor gets full local paths, with the drive letter as the folder list shows it.
  EXPECT_EQ(edited, (Texts{"C:\\s\\a.txt", "C:\\s\\b.txt"}));
  EXPECT_EQ(drive.ReadText("c:\\s\\a.txt"), "A");
  EXPECT_FALSE(drive.Exists(drive::kEditDat));
  EXPECT_FALSE(drive.Exists(drive::kEditDone));
  EXPECT_TRUE(user.Boxes().empty());  // no question for a local edit

  window->FileListBox1->ClearSelection();
  user.Ok("No Files Selected");
  window->Button16Click();
  EXPECT_EQ(user.Boxes().back().text, "There are no Files selected to Edit.");
}

}  // namespace
}  // namespace corvane
