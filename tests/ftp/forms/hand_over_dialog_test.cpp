// The rename and make-folder dialogs, played through real key and mouse events while they
// are shown modally: captions, the name box, Enter, Exit, the empty-name refusal, a close by
// the title bar, and what each leaves in its hand-over file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ftp/forms/local_dir_form.h"
#include "ftp/forms/remote_dir_form.h"
#include "ftp/forms/rename_form.h"
#include "ftp/hand_over.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using test::ScriptedUser;
using test::TempDriveC;

// Sends a press and then a release with no modifiers straight to the widget; sendEvent delivers
// each at once, so both are handled before Key returns. The key code and the text travel apart, so
// Return goes with no text.
void Key(QWidget* to, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(to, &release);
}

// Types into the widget that has the focus, one key at a time.
void Type(QWidget* box, const std::string& text) {
  // Each byte goes as one key, with its upper-case code as the key and the byte itself as the
  // text; for example, 'n' is sent as key 'N' with text "n".
  for (char c : text) Key(box, QChar(c).toUpper().unicode(), QString(QChar(c)));
}

void Click(QWidget* button) {
  // Aims at the button's centre in its own coordinates and gives the matching global point as
  // well. The press reports the left button as held, and the release reports no button held.
  const QPointF at = QPointF(button->rect().center());
  QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(button, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button, &release);
}

class HandOverDialogs : public ::testing::Test {
 protected:
  // The application object is reset before and after every test, so no test starts from what
  // another left behind.
  void SetUp() override { forms::Application.ResetForTests(); }
  void TearDown() override { forms::Application.ResetForTests(); }

  // Both members are built before SetUp and destroyed after TearDown, so each test gets a fresh
  // drive and a fresh scripted user.
  TempDriveC drive;
  ScriptedUser user;
};

TEST_F(HandOverDialogs, TheyLookAsTheUserKnowsThem) {
  ftp_forms::TRenm renm;
  ftp_forms::TCrDir crDir;
  ftp_forms::TRCrDir rcrDir;
  // Rename keeps its action on Button2, while both make-folder dialogs keep theirs on Button1.
  // Each case therefore names which button must stand on the left.
  const struct {
    ftp_forms::THandOverDialog* dialog;
    const char* prompt;
    QPushButton* left;
    const char* leftText;
    QPushButton* right;
  } cases[] = {
      {&renm, "Enter New FileName", renm.Button2, "&Rename", renm.Button1},
      {&crDir, "Enter New Directory Name", crDir.Button1, "&Create", crDir.Button2},
      {&rcrDir, "Enter New Directory Name", rcrDir.Button1, "&Create", rcrDir.Button2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.dialog->Label1->text().toStdString(), c.prompt);
    EXPECT_EQ(c.left->text().toStdString(), c.leftText);
    EXPECT_EQ(c.right->text().toStdString(), "E&xit");
    // The action button must be the default one, so that Enter in the name box presses it.
    EXPECT_TRUE(c.left->isDefault());
    EXPECT_LT(c.left->x(), c.right->x());
    EXPECT_EQ(c.dialog->Edit1->maxLength(), 255);
    EXPECT_TRUE(c.dialog->font().bold());
  }
}

TEST_F(HandOverDialogs, RenameTakesTheTypedNameOnEnterAndTheWindowReadsItsFirst79) {
  ftp_forms::TRenm renm;
  const std::string current = "C:\\data\\old name.txt";
  ASSERT_TRUE(ftp::Write(drive::kRenDat, current));
  const std::string typed(100, 'n');
  // The callback runs while the dialog is shown modally, between the start of ShowModal and its
  // return.
  user.OnModal([&](forms::TForm& shown) {
    EXPECT_EQ(shown.Caption(), "Rename " + current);
    EXPECT_EQ(renm.Edit1->text(), "");
    Type(renm.Edit1, typed);
    Key(renm.Edit1, Qt::Key_Return);
  });
  // Stale text is set before the showing; the check inside the callback that the box is empty
  // proves that showing clears it.
  renm.Edit1->setText("left from before");
  renm.ShowModal();
  // All 100 typed characters reach ren.dat. A read bounded by ftp::kNameLimit gives only the first
  // 79 of them.
  EXPECT_EQ(drive.ReadText(drive::kRenDat), typed);
  EXPECT_EQ(ftp::Read(drive::kRenDat, ftp::kNameLimit), std::string(79, 'n'));
}

TEST_F(HandOverDialogs, RenameRefusesAnEmptyNameAndExitLeavesNoAnswer) {
  ftp_forms::TRenm renm;
  ASSERT_TRUE(ftp::Write(drive::kRenDat, "r.txt"));
  // Queues a reply to the message box with this caption, which is expected when Rename is pressed
  // on an empty name box.
  user.Ok("No Name Entered");
  user.OnModal([&](forms::TForm&) {
    // Rename with an empty box shows the box but keeps the dialog open and leaves ren.dat as
    // written. Exit then ends the showing.
    Click(renm.Button2);
    EXPECT_TRUE(renm.IsModal());  // still open
    EXPECT_EQ(drive.ReadText(drive::kRenDat), "r.txt");
    Click(renm.Button1);
  });
  renm.ShowModal();
  EXPECT_EQ(user.Boxes().at(0).text, "No New File Name Entered Error.  ");
  // Exit removes the hand-over file, so no answer is left behind.
  EXPECT_FALSE(drive.Exists(drive::kRenDat));
}

TEST_F(HandOverDialogs, ClosingByTheTitleBarCountsAsExit) {
  ftp_forms::TRenm renm;
  ftp_forms::TCrDir crDir;
  ftp_forms::TRCrDir rcrDir;
  ASSERT_TRUE(ftp::Write(drive::kRenDat, "C:\\data\\a.txt"));
  ASSERT_TRUE(ftp::Write(drive::kCreateDat, "C:\\data"));
  // Each dialog gets its own callback. Closing it leaves both its hand-over file and the typed
  // text unused.
  for (forms::TForm* dialog : std::initializer_list<forms::TForm*>{&renm, &crDir, &rcrDir}) {
    user.OnModal([&](forms::TForm& shown) {
      shown.findChild<QLineEdit*>()->setText("typed but not confirmed");
      shown.close();  // the title bar's close box
    });
    dialog->ShowModal();
  }
  // Three showings were recorded, one for each dialog.
  EXPECT_EQ(user.ModalCaptions().size(), 3u);
  // Otherwise the window would take the old full path in ren.dat as the new name.
  EXPECT_FALSE(drive.Exists(drive::kRenDat));
  // Neither make-folder dialog leaves an answer file, and no folder is made from the unconfirmed
  // text.
  EXPECT_FALSE(drive.Exists(drive::kCreateDat));
  EXPECT_FALSE(drive.Exists(drive::kRemoteCrt));
  EXPECT_FALSE(std::filesystem::exists(drive.Root() / "data" / "typed but not confirmed"));
}

// A long path in the caption widens the dialog until the title bar holds it (within the
// screen); a short one leaves it as drawn. The controls stay inside, the buttons about the middle.
TEST_F(HandOverDialogs, TheDialogIsAsWideAsItsCaptionWithinTheScreen) {
  ftp_forms::TRenm renm;
  ftp_forms::TCrDir crDir;
  // The width available on the primary screen is the upper bound for the dialog.
  const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
  const struct {
    ftp_forms::THandOverDialog* dialog;
    std::string_view handOver;
    std::string path;
  } cases[] = {
      {&renm, drive::kRenDat, "C:\\a.txt"},
      {&renm, drive::kRenDat, "C:\\data\\" + std::string(50, 'r') + ".txt"},
      {&crDir, drive::kCreateDat, "C:\\" + std::string(50, 'd')},
      {&crDir, drive::kCreateDat, "C:\\" + std::string(76, 'W')},  // more than the screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::filesystem::create_directories(drive.Host(c.path));
    ASSERT_TRUE(ftp::Write(c.handOver, c.path));
    user.OnModal([&](forms::TForm& shown) {
      const int needed = forms::CaptionWidth(shown.font(), shown.Caption());
      // The expected width is the caption's width held between 321 and the screen width. "Rename
      // C:\a.txt" is shorter than that and stays at 321, while 76 W's run past the screen and stop
      // at the screen width.
      EXPECT_EQ(shown.width(), std::clamp(needed, 321, screen)) << shown.Caption();
      const QRect inside = shown.rect();
      for (QWidget* control : shown.findChildren<QWidget*>())
        EXPECT_TRUE(inside.contains(control->geometry())) << control->metaObject()->className();
      const auto buttons = shown.findChildren<QPushButton*>();
      ASSERT_EQ(buttons.size(), 2);
      // The two button centres sum to twice the floored middle, so they sit evenly about it. For a
      // width of 321 the sum is 2 × 160 = 320.
      EXPECT_EQ(buttons[0]->geometry().center().x() + buttons[1]->geometry().center().x(),
                2 * (shown.width() / 2));
      shown.close();
    });
    c.dialog->ShowModal();
  }
}

TEST_F(HandOverDialogs, MakeFolderUnderALongPathShowsItCutButCreatesUnderTheWholePath) {
  ftp_forms::TCrDir crDir;
  // 3 + 117 = 120 characters, of which the caption shows the first 79.
  const std::string folder = "C:\\" + std::string(117, 'L');  // 120 characters
  std::filesystem::create_directories(drive.Host(folder));
  ASSERT_TRUE(ftp::Write(drive::kCreateDat, folder));

  // An empty name box is refused and keeps create.dat.
  user.Ok("No Name Entered");
  user.OnModal([&](forms::TForm& shown) {
    EXPECT_EQ(shown.Caption(), "Create Directory from " + folder.substr(0, 79));
    // Enter on an empty box is refused: the dialog stays open and create.dat is kept. The keypad
    // Enter pressed afterwards confirms "made" just as Return does.
    Key(crDir.Edit1, Qt::Key_Return);
    EXPECT_TRUE(crDir.IsModal());
    EXPECT_TRUE(drive.Exists(drive::kCreateDat));
    Type(crDir.Edit1, "made");
    Key(crDir.Edit1, Qt::Key_Enter);
  });
  // The umask is 022 only while the dialog runs and is restored afterwards, so the new folder
  // should get 0777 less 022, which is 0755.
  const mode_t umaskBefore = ::umask(022);
  crDir.ShowModal();
  ::umask(umaskBefore);
  EXPECT_EQ(user.Boxes().at(0).text, "No New Directory Name Entered Error.  ");
  EXPECT_TRUE(std::filesystem::is_directory(drive.Host(folder + "\\made")));
  EXPECT_FALSE(drive.Exists(drive::kCreateDat));
  // The user's folder, not the program's: what the umask leaves, as a new file gets.
  struct stat made {};
  ASSERT_EQ(::stat(drive.Host(folder + "\\made").c_str(), &made), 0);
  // 07777 keeps the permission and special bits and drops the file-type bits.
  EXPECT_EQ(made.st_mode & 07777, 0755u);
}

TEST_F(HandOverDialogs, MakeFolderRefusesAJoinedPathOver255) {
  ftp_forms::TCrDir crDir;
  // 243 characters; with the backslash and 20 m's the joined path is 264, past 255, so Create is
  // refused and the dialog stays open.
  const std::string folder = "C:\\" + std::string(240, 'L');
  std::filesystem::create_directories(drive.Host(folder));
  ASSERT_TRUE(ftp::Write(drive::kCreateDat, folder));
  user.Ok("Path Too Long");
  user.OnModal([&](forms::TForm&) {
    Type(crDir.Edit1, std::string(20, 'm'));
    Click(crDir.Button1);
    EXPECT_TRUE(crDir.IsModal());
    Click(crDir.Button2);
  });
  crDir.ShowModal();
  // A distance of zero means the parent folder is still empty.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.Host(folder)), {}), 0);
  EXPECT_FALSE(drive.Exists(drive::kCreateDat));
}

TEST_F(HandOverDialogs, RemoteMakeFolderAnswersInRemoteCrtOnlyOnCreate) {
  ftp_forms::TRCrDir rcrDir;
  user.OnModal([&](forms::TForm& shown) {
    // The remote caption carries no path, and no hand-over file is written before the showing.
    EXPECT_EQ(shown.Caption(), "Create Directory on Remote");
    Type(rcrDir.Edit1, "uploads");
    // Exit after typing writes no remote.crt.
    Click(rcrDir.Button2);  // Exit
  });
  rcrDir.ShowModal();
  EXPECT_FALSE(drive.Exists(drive::kRemoteCrt));

  user.OnModal([&](forms::TForm&) {
    // The name typed in the first showing is gone at the second.
    EXPECT_EQ(rcrDir.Edit1->text(), "");  // every showing starts empty
    Type(rcrDir.Edit1, "uploads");
    Key(rcrDir.Edit1, Qt::Key_Return);
  });
  rcrDir.ShowModal();
  // Only a confirmed name reaches remote.crt.
  EXPECT_EQ(drive.ReadText(drive::kRemoteCrt), "uploads");
}

}  // namespace
}  // namespace corvane
