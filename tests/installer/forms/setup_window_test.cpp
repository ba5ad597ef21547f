// The installer's two windows driven as the user drives them: real clicks on real buttons,
// the scripted user answering the message boxes, a fake medium as the current folder and a
// temporary drive C.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <algorithm>

#include "installer/forms/lic_agree_form.h"
#include "installer/forms/setup_form.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/forms/widgets.h"
#include "tests/installer/medium_fixture.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_drive.h"

using namespace corvane;
using namespace corvane::test;
using forms::Application;
using installer_forms::LicAgree;

namespace {

const char kFailed[] = "Installation Failed";

// The texts a label showed each time it was painted.
class PaintLog : public QObject {
 public:
  // Installs itself as the label's event filter so it sees each of the label's paints; the label
  // must outlive this log, because the destructor calls back into it.
  explicit PaintLog(QLabel* label) : label_(label) { label->installEventFilter(this); }
  ~PaintLog() override { label_->removeEventFilter(this); }
  // The texts in the order they were painted, each once.
  std::vector<std::string> Texts() const { return texts_; }

 protected:
  // Records the label's text at each paint and returns false so the paint still goes ahead.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      std::string text = label_->text().toStdString();
      // Only repeats in a row are dropped: paints of "A", "A", "B", "A" log A, B, A, so a text
      // that comes back after another is logged again.
      if (texts_.empty() || texts_.back() != text) texts_.push_back(text);
    }
    return false;
  }

 private:
  QLabel* label_;
  std::vector<std::string> texts_;
};

// How many pixels of a widget's part of a picture are clearly yellow.
int YellowPixels(const QImage& image, const QRect& area) {
  // Counts over the area inclusively, since QRect::bottom() and right() are the last row and
  // column inside it.
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      QColor px = image.pixelColor(x, y);
      // Strong red and green with little blue: (255, 255, 0) counts, while white (255, 255, 255)
      // and the dark blue ground do not.
      if (px.red() > 200 && px.green() > 200 && px.blue() < 80) ++n;
    }
  return n;
}

// Every entry under root, folders included, as paths relative to root, sorted so a test can
// compare it with a fixed list.
std::vector<std::string> DriveEntries(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root))
    names.push_back(e.path().lexically_relative(root).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Members are built before SetUp, so the forms are created with the medium already the current
// folder; they are destroyed in reverse, so the current folder is restored before the medium's
// folder is removed.
class SetupWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the application's state before the forms are created, so each test starts with fresh
    // forms and not Terminated.
    Application.ResetForTests();
    installer_forms::CreateSetupForms();
    installer_forms::Setup->Show();
  }
  // Destroys every form made in SetUp, so the next test's CreateSetupForms starts fresh.
  void TearDown() override { Application.DestroyForms(); }

  // The user presses Install and answers the agreement with `button` (nullptr: closes it).
  void Install(QPushButton* installer_forms::TLicAgree::*button) {
    // Registered before the click, so the handler is in place when Install opens the agreement; it
    // fails the test if any other form opens modally.
    user.OnModal([button](forms::TForm& form) {
      ASSERT_EQ(&form, installer_forms::LicAgree);
      if (button) {
        // Dereferences the member pointer: &TLicAgree::Command1 clicks I Agree, and
        // &TLicAgree::Command2 clicks I Do Not Agree.
        QTest::mouseClick(installer_forms::LicAgree->*button, Qt::LeftButton);
      } else {
        form.Close();
      }
    });
    QTest::mouseClick(installer_forms::Setup->Command1, Qt::LeftButton);
  }

  TempDriveC c{false};
  FakeMedium medium;
  CurrentFolder here{medium.Root()};
  ScriptedUser user;
};

}  // namespace

TEST_F(SetupWindows, TitleWindowLooksAsDesigned) {
  EXPECT_EQ(installer_forms::Setup->Caption(), "Quorix Encryption FTP Setup");
  Qt::WindowFlags flags = installer_forms::Setup->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  // Each title-bar hint is checked on its own and printed in hex on failure, so the message names
  // the one that is set.
  for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                              Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
    EXPECT_FALSE(flags & hint) << std::hex << hint;
  EXPECT_EQ(installer_forms::Setup->Label1->text(), "Quorix Encryption FTP");
  EXPECT_TRUE(installer_forms::Setup->Label1->font().bold() &&
              installer_forms::Setup->Label1->font().italic());
  EXPECT_EQ(installer_forms::Setup->Label6->text(), "v4.0");
  EXPECT_TRUE(installer_forms::Setup->Label2->text().contains(QChar(0xA9)));
  EXPECT_FALSE(installer_forms::Setup->Label3->text().isEmpty());
  EXPECT_TRUE(installer_forms::Setup->Label4->text().contains("WARNING"));
  EXPECT_TRUE(installer_forms::Setup->Label5->text().isEmpty());
  EXPECT_TRUE(installer_forms::Setup->Label5->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(installer_forms::Setup->Command1->text(), "&Install");
  EXPECT_EQ(installer_forms::Setup->Command3->text(), "E&xit");
  EXPECT_EQ(installer_forms::SourceFolder, medium.Win());

  // Dark blue ground; title, version and status drawn in yellow.
  forms::ShowStatus(installer_forms::Setup->Label5, "Copying Help Files");
  // Grabbed after the status is set, so the status label is drawn with text and can be checked for
  // yellow.
  QImage shot = installer_forms::Setup->grab().toImage();
  // Pixel (2, 2) samples the window's ground, navy 0x000080.
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(0x00, 0x00, 0x80));
  for (QLabel* label : {installer_forms::Setup->Label1, installer_forms::Setup->Label6,
                        installer_forms::Setup->Label5}) {
    SCOPED_TRACE(label->text().toStdString());
    // More than 20 yellow pixels counts as text drawn in yellow, which leaves room for
    // anti-aliasing.
    EXPECT_GT(YellowPixels(shot, label->geometry()), 20);
  }
  // The warning label must have no yellow pixel at all.
  EXPECT_EQ(YellowPixels(shot, installer_forms::Setup->Label4->geometry()), 0);
}

// The agreement has no place of its own: it opens in the middle of the screen, over the middle
// of the setup window, not in a corner.
TEST_F(SetupWindows, TheAgreementOpensInTheMiddleOfTheScreen) {
  // Set by the handler, so the test fails if the agreement never reached the scripted user.
  bool seen = false;
  user.OnModal([&](forms::TForm& form) {
    ASSERT_EQ(&form, installer_forms::LicAgree);
    seen = true;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(installer_forms::LicAgree->geometry()));
    // Allows one pixel of rounding, for example when an odd size leaves the centre half a pixel
    // off.
    EXPECT_LE((installer_forms::LicAgree->geometry().center() - screen.center()).manhattanLength(),
              1)
        << installer_forms::LicAgree->geometry().x() << ","
        << installer_forms::LicAgree->geometry().y();
    form.Close();
  });
  installer_forms::LicAgree->ShowModal();
  EXPECT_TRUE(seen);
}

TEST_F(SetupWindows, AgreementListsItsParagraphsAndNamesBothButtons) {
  EXPECT_EQ(installer_forms::LicAgree->Caption(), "Licence Agreement");
  Qt::WindowFlags flags = installer_forms::LicAgree->windowFlags();
  EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint));
  EXPECT_EQ(installer_forms::LicAgree->Command1->text(), "I &Agree");
  EXPECT_EQ(installer_forms::LicAgree->Command2->text(), "I &Do Not Agree");

  // An ASSERT, so the fixed loop of 39 below never reads past the list.
  ASSERT_EQ(installer_forms::LicAgree->List1->count(), 39);
  std::vector<QString> lines;
  for (int i = 0; i < 39; ++i) lines.push_back(installer_forms::LicAgree->List1->item(i)->text());
  EXPECT_FALSE(lines.front().isEmpty());
  EXPECT_FALSE(lines.back().isEmpty());
  int blanks = 0;
  // Each blank line must follow a non-blank one, so no two paragraph breaks stand together.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].isEmpty()) continue;
    ++blanks;
    EXPECT_FALSE(lines[i - 1].isEmpty()) << "two blank lines at " << i;
  }
  EXPECT_GE(blanks, 8);
  // Joins the last six lines, 33 to 38, where both button names must be quoted.
  QString last = lines[33] + lines[34] + lines[35] + lines[36] + lines[37] + lines[38];
  EXPECT_TRUE(last.contains("\"I Agree\""));
  EXPECT_TRUE(last.contains("\"I Do Not Agree\""));

  // The agreement's ground is silver, 0xC0C0C0.
  EXPECT_EQ(installer_forms::LicAgree->grab().toImage().pixelColor(2, 2), QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(SetupWindows, ExitSaysCancelledAndEndsWithoutTouchingDriveC) {
  user.Ok("Installation Cancelled");
  QTest::mouseClick(installer_forms::Setup->Command3, Qt::LeftButton);
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text, "Installation Cancelled.");
  EXPECT_EQ(user.Boxes()[0].flags, core::MB_OK | core::MB_ICONINFORMATION);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_TRUE(user.ModalCaptions().empty());
  // Exit must leave the temporary drive C with no entries at all.
  EXPECT_TRUE(fs::is_empty(c.Root()));
}

TEST_F(SetupWindows, AgreeingInstallsShowingEachStageAndSaysInstalled) {
  // Paints reach a window only once the screen shows it.
  ASSERT_TRUE(
      QTest::qWaitForWindowExposed(installer_forms::Setup, 60000));  // a guard against a hang
  // Made after exposure, so it sees the paints the installation causes.
  PaintLog status(installer_forms::Setup->Label5);
  user.Ok("Installation Complete");
  Install(&installer_forms::TLicAgree::Command1);

  EXPECT_EQ(user.ModalCaptions(), std::vector<std::string>{"Licence Agreement"});
  EXPECT_EQ(c.ReadText(drive::kQuorixLis), "OK\r\n");
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text, " Quorix FTP 4.0 Installed.");
  EXPECT_EQ(user.Boxes()[0].flags, core::MB_OK | core::MB_ICONINFORMATION);
  for (const std::string& name : medium.Files()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(c.Read(drive::JoinWin(drive::kFtpFolder, name)), medium.Read(name));
  }
  EXPECT_EQ(c.ReadText(drive::kCdromDrv), medium.Win() + "\r\n");
  // Every stage was on the screen while the copies ran, and the line is empty at the end.
  std::vector<std::string> stages = {"Creating Directories", "Copying Applications",
                                     "Copying System Files", "Copying Help Files", ""};
  std::vector<std::string> painted = status.Texts();
  // Guarantees at least five logged texts, so painted.end() - 5 below stays inside the vector.
  ASSERT_GE(painted.size(), stages.size());
  // Only the last five painted texts are compared, so anything painted before the first stage does
  // not matter.
  EXPECT_EQ(std::vector<std::string>(painted.end() - 5, painted.end()), stages);
  EXPECT_TRUE(Application.Terminated());
  // The cursor recorded when the box was shown must be back to the default.
  EXPECT_EQ(user.Boxes()[0].cursor, core::Cursor::Default);
}

TEST_F(SetupWindows, DecliningWritesTheAnswerAndNothingElse) {
  Install(&installer_forms::TLicAgree::Command2);
  EXPECT_EQ(installer_forms::AgreementAnswer, "Nope");
  EXPECT_EQ(c.ReadText(drive::kQuorixLis), "Nope\r\n");
  // Quorix.lis must be the only entry, so declining leaves no folder and no copied file.
  EXPECT_EQ(DriveEntries(c.Root()), std::vector<std::string>{"Quorix.lis"});
  EXPECT_TRUE(user.Boxes().empty());
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(SetupWindows, ClosingTheAgreementUnansweredInstallsNothingDespiteAnOldAnswer) {
  // An earlier "OK" answer already sits on drive C, yet closing the agreement must still install
  // nothing.
  c.Write(drive::kQuorixLis, "OK\r\n");  // left by an earlier run
  Install(nullptr);
  EXPECT_EQ(DriveEntries(c.Root()), std::vector<std::string>{"Quorix.lis"});
  EXPECT_TRUE(user.Boxes().empty());
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(SetupWindows, AFailedInstallationIsReportedNotCalledInstalled) {
  const std::string notCompleted = " The installation was not completed.";
  enum class Blocker { FileInTheWay, ReadOnlyInstallFolder, ReadOnlyDriveC };
  struct Case {
    const char* name;
    Blocker blocker;
    std::string message;
    const char* answer;  // what Quorix.lis holds afterwards (nullptr: absent)
  } cases[] = {
      {"a file where the install folder goes", Blocker::FileInTheWay,
       "The folder c:\\quorix could not be created." + notCompleted, "OK\r\n"},
      {"a read-only install folder", Blocker::ReadOnlyInstallFolder,
       "The folder c:\\quorix\\ftp could not be created." + notCompleted, "OK\r\n"},
      {"a read-only drive C", Blocker::ReadOnlyDriveC,
       "The answer file c:\\Quorix.lis could not be written.", nullptr},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Reset for each case, since the previous case's installation left the application terminated.
    Application.ResetForTests();
    TempDriveC drive(false);
    // Declared inside the loop, so any mount is undone at the end of its case, before the next one
    // begins.
    std::optional<ReadOnlyMount> mount;
    switch (tc.blocker) {
      case Blocker::FileInTheWay:
        WriteHostFile(drive.Root() / "quorix", "not a folder");
        break;
      case Blocker::ReadOnlyInstallFolder:
        mount.emplace(drive.Root() / "quorix");
        break;
      case Blocker::ReadOnlyDriveC:
        mount.emplace(drive.Root());
        break;
    }
    // GTEST_SKIP returns from the whole test, so the cases after it are skipped too.
    if (mount && !mount->Mounted())
      GTEST_SKIP() << "a read-only file system cannot be mounted here";

    ScriptedUser failing;
    failing.Ok(kFailed);
    // Presses I Agree on whatever form opens modally, so every case reaches the installation.
    failing.OnModal([](forms::TForm&) {
      QTest::mouseClick(installer_forms::LicAgree->Command1, Qt::LeftButton);
    });
    QTest::mouseClick(installer_forms::Setup->Command1, Qt::LeftButton);

    ASSERT_EQ(failing.Boxes().size(), 1u);
    EXPECT_EQ(failing.Boxes()[0].text, tc.message);
    EXPECT_EQ(failing.Boxes()[0].flags, core::MB_OK | core::MB_ICONSTOP);
    EXPECT_TRUE(Application.Terminated());
    // A null answer means Quorix.lis must not exist, as in the read-only drive C case, where it
    // could not be written.
    if (tc.answer) {
      EXPECT_EQ(drive.ReadText(drive::kQuorixLis), tc.answer);
    } else {
      EXPECT_FALSE(drive.Exists(drive::kQuorixLis));
    }
    // In every case the ftp folder must be absent afterwards.
    EXPECT_FALSE(drive.Exists(drive::kFtpFolder));
  }
}
