/*
 * These tests drive the main window's menu, toolbar and timer handlers directly and check what the
 * user would meet. Each test starts from freshly created forms and an empty temporary drive C, so
 * files written with c.Write decide whether a system, a program or a warning is present. The
 * scripted user is primed before each action with the answers for the message boxes and modal
 * windows that action will raise, in the order they appear. It records every box and modal
 * caption, and the tests compare those records with what each gate, link and activation should
 * produce.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <QWindow>

#include <filesystem>

#include "app/about_form.h"
#include "app/main_form.h"
#include "app/splash_form.h"
#include "app/win_main.h"
#include "ftp/forms/ftp_form.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/forms/look.h"
#include "tests/app/rendered.h"
#include "tests/support/child_process.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_drive.h"

using namespace corvane;
using forms::Application;

namespace {

// Captions of the boxes raised when Create or Restore is refused because a system exists, and when
// Copy is refused because none exists.
const char kInPlace[] = "System in Place";
const char kNotInPlace[] = "System Not in Place";

class MainWindow : public ::testing::Test {
 protected:
  // Resetting the application before creating the forms gives each test a new set of forms, and
  // zeroing SplashTicks lets the splash test count its ticks from one.
  void SetUp() override {
    Application.ResetForTests();
    app::SplashTicks = 0;
    app::CreateAllForms();
  }
  // Destroying the forms here is what lets the next SetUp create them again.
  void TearDown() override { Application.DestroyForms(); }

  // Fixture members are built before SetUp runs, so the temporary drive is in place before any
  // form is created; paths written as "c:\\..." resolve inside it.
  test::TempDriveC c;
  test::ScriptedUser user;
};

}  // namespace

// Both cases run on one fixture. The file written by "present" is never removed, so "absent" must
// come first, and the boxes and captions build up across the two cases.
TEST_F(MainWindow, GatesFollowK1Dat) {
  struct Case {
    const char* name;
    bool k1Exists;
  } cases[] = {{"absent", false}, {"present", true}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    if (tc.k1Exists) c.Write(drive::kK1Dat, "Jw01\0\0\0\0");
    if (tc.k1Exists) {
      // With a system present, Create and Restore each refuse with a box and Copy opens its modal,
      // which is then closed.
      user.Ok(kInPlace).Ok(kInPlace).CloseModal();
    } else {
      // With no system, Create and Restore open their modals and Copy refuses with a box.
      user.CloseModal().CloseModal().Ok(kNotInPlace);
    }
    app::MainPrg->CreateSystem1Click();
    app::MainPrg->RestoreSystem1Click();
    app::MainPrg->TransferSystem1Click();
    if (tc.k1Exists) {
      // The captions list still holds the two from the absent case, so only the last entry belongs
      // to this case.
      EXPECT_EQ(user.ModalCaptions().back(), "Copy System");
    } else {
      ASSERT_GE(user.ModalCaptions().size(), 2u);
      EXPECT_EQ(user.ModalCaptions()[0], "Create System");
      EXPECT_EQ(user.ModalCaptions()[1], "Restore System");
    }
  }
  const auto& boxes = user.Boxes();
  // Three boxes in all: the Copy refusal from the absent case, then the Create and Restore
  // refusals from the present case.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text,
            "A System is not currently present in your system directory.  You must Create or "
            "Restore a system before you can Copy  a System.");
  EXPECT_EQ(boxes[1].text,
            "A System is currently present in your system directory.  You must first Kill the "
            "system before you can Create a new one.");
  EXPECT_EQ(boxes[2].text,
            "A System is currently present in your system directory.  You must first Kill the "
            "system before you can Restore another one.");
  for (const auto& box : boxes) EXPECT_EQ(box.flags, core::MB_OK);
}

TEST_F(MainWindow, AnEmptyK1DatIsAPresentSystem) {
  // An empty K1 file still opens Copy and refuses Create, so the gate depends on the file
  // existing, not on its content.
  c.Write(drive::kK1Dat, "");
  user.Ok(kInPlace).CloseModal();
  app::MainPrg->CreateSystem1Click();
  app::MainPrg->TransferSystem1Click();
  EXPECT_EQ(user.ModalCaptions(), (std::vector<std::string>{"Copy System"}));
}

TEST_F(MainWindow, WindowsWithoutGateOpenWhateverTheSystem) {
  // One CloseModal for each of the three windows, opened with no system files written.
  user.CloseModal().CloseModal().CloseModal();
  app::MainPrg->CodeBook1Click();
  app::MainPrg->Setups1Click();
  app::MainPrg->About1Click();
  EXPECT_EQ(user.ModalCaptions(),
            (std::vector<std::string>{"Code Book", "Define FTP Sites", "About Skarvolin FTP"}));
}

TEST_F(MainWindow, ConnectWarnsWithoutSystemAndShowsOneFtpWindow) {
  app::MainPrg->Show();
  // With no system and no setups, Connect shows two boxes in this order before the window appears
  // without being modal.
  user.Ok("No System Files").Ok("No Setups Defined");
  app::MainPrg->Connect1Click();
  EXPECT_TRUE(ftp_forms::FTPCon->isVisible());
  EXPECT_FALSE(ftp_forms::FTPCon->IsModal());
  EXPECT_EQ(user.Boxes()[0].text,
            "There are not any System Files currently present in your system.  You will need "
            "to either Create or Restore your System Files before you transmit or receive "
            "encrypted data.");
  c.Write(drive::kK1Dat, "");
  app::MainPrg->Connect1Click();  // the same window comes forward: no box, no new activation
  EXPECT_TRUE(ftp_forms::FTPCon->isVisible());
  EXPECT_EQ(Application.ActiveForm(), ftp_forms::FTPCon);
  // Still the two boxes from the first click, so the second click raised none.
  EXPECT_EQ(user.Boxes().size(), 2u);
}

TEST_F(MainWindow, HintsFollowTheMouse) {
  app::MainPrg->Show();
  struct Case {
    // A pointer to member lets each case call a different hover handler on the same form through
    // ->*.
    void (app::TMainPrg::*hover)();
    const char* text;
    int left;
  } cases[] = {
      {&app::TMainPrg::SpeedButton1MouseMove, " Connect ", 8},
      {&app::TMainPrg::SpeedButton2MouseMove, " Define FTP Sites ", 32},
      {&app::TMainPrg::SpeedButton3MouseMove, " Code Book ", 64},
      {&app::TMainPrg::SpeedButton4MouseMove, " Create System ", 96},
      {&app::TMainPrg::SpeedButton5MouseMove, " Kill System ", 128},
      {&app::TMainPrg::SpeedButton6MouseMove, " Restore System ", 160},
      {&app::TMainPrg::SpeedButton7MouseMove, " Copy System ", 192},
  };
  // The label's top is read before any hover, so each case checks that hovering moves it only
  // sideways; the end of the test pins it to 29.
  const int top = app::MainPrg->Label1->y();
  for (const auto& tc : cases) {
    (app::MainPrg->*tc.hover)();
    EXPECT_TRUE(app::MainPrg->Label1->isVisible());
    EXPECT_EQ(app::MainPrg->Label1->text().toStdString(), tc.text);
    EXPECT_EQ(app::MainPrg->Label1->x(), tc.left);
    EXPECT_EQ(app::MainPrg->Label1->y(), top);
    app::MainPrg->Panel2MouseMove();  // the gap after the button
    EXPECT_FALSE(app::MainPrg->Label1->isVisible());
  }
  // Moving over the background panel hides the hint just as the gap in the toolbar does.
  app::MainPrg->SpeedButton3MouseMove();
  app::MainPrg->Panel1MouseMove();
  EXPECT_FALSE(app::MainPrg->Label1->isVisible());
  EXPECT_EQ(top, 29);
}

// The pointer moved by the window system over the real window: onto each button, into the
// gap after it, and down over the background panel. What the user sees is read off the
// rendered window.
TEST_F(MainWindow, HintsFollowThePointer) {
  app::MainPrg->Show();
  QWindow* window = app::MainPrg->windowHandle();
  ASSERT_NE(window, nullptr);
  // QTest::mouseMove on a QWindow takes window coordinates, so points given in a control's own
  // coordinates are mapped up to its top-level window.
  auto pointAt = [](QWidget* w, QPoint p) { return w->mapTo(w->window(), p); };
  struct Case {
    forms::TSpeedButton* button;
    const char* text;
    int left;
  } cases[] = {
      {app::MainPrg->SpeedButton1, " Connect ", 8},
      {app::MainPrg->SpeedButton2, " Define FTP Sites ", 32},
      {app::MainPrg->SpeedButton3, " Code Book ", 64},
      {app::MainPrg->SpeedButton4, " Create System ", 96},
      {app::MainPrg->SpeedButton5, " Kill System ", 128},
      {app::MainPrg->SpeedButton6, " Restore System ", 160},
      {app::MainPrg->SpeedButton7, " Copy System ", 192},
  };
  QLabel* hint = app::MainPrg->Label1;
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.text);
    // Enter the button near its left edge, then move within it.
    QTest::mouseMove(window, pointAt(tc.button, QPoint(2, 12)));
    // The second move inside the button is the one the hint is checked after.
    QTest::mouseMove(window, pointAt(tc.button, QPoint(12, 12)));
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text().toStdString(), tc.text);
    EXPECT_EQ(hint->x(), tc.left);
    EXPECT_EQ(hint->y(), 29);

    // Drawn: a silver strip under the toolbar with dark bold text that can be read.
    QImage shot = test::Rendered(app::MainPrg);
    // The area is taken while the hint shows and is reused after it hides, to check the silver
    // strip is gone from that spot.
    QRect area = test::RectInWindow(hint);
    QColor ground = test::GroundOf(shot, area);
    EXPECT_TRUE(test::Near(ground, forms::clSilver)) << ground.name().toStdString();
    // Contrast uses the luminance ratio from rendered.h, so 7.0 asks for at least 7:1 between text
    // and ground.
    EXPECT_GE(test::Contrast(test::InkOf(shot, area, ground), ground), 7.0);
    // The text is drawn whole, not cut by the label's edge.
    EXPECT_GE(hint->width(), hint->fontMetrics().horizontalAdvance(hint->text()));

    // The gap between this button and the next belongs to the toolbar strip.
    QPoint gap(tc.button->geometry().right() + 4, 14);
    // The point lies 4 pixels right of the button's right edge, at a height of 14.
    QTest::mouseMove(window, pointAt(app::MainPrg->Panel2, gap));
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(test::Near(test::GroundOf(test::Rendered(app::MainPrg), area), forms::clSilver));
  }
  // After the loop, the background panel is checked through real pointer moves as well.
  QTest::mouseMove(window, pointAt(app::MainPrg->SpeedButton3, QPoint(12, 12)));
  EXPECT_TRUE(hint->isVisible());
  QTest::mouseMove(window, pointAt(app::MainPrg->Panel1, QPoint(300, 200)));
  EXPECT_FALSE(hint->isVisible());
}

TEST_F(MainWindow, LinksHideTheHintExceptMessenger) {
  app::MainPrg->Show();
  // With none of the linked programs written to the drive, each link click raises its own box, in
  // the order the links are clicked.
  user.Ok("Quorix Messager not Installed")
      .Ok("Quorix 5.0 not Installed")
      .Ok("Quorix Email not Installed");
  app::MainPrg->SpeedButton1MouseMove();
  app::MainPrg->SkarvolinChat1Click();
  // The chat link leaves the hint showing.
  EXPECT_TRUE(app::MainPrg->Label1->isVisible());
  app::MainPrg->Skarvolin331Click();
  EXPECT_FALSE(app::MainPrg->Label1->isVisible());
  // The hint is shown again so the email link is checked for hiding it on its own.
  app::MainPrg->SpeedButton1MouseMove();
  app::MainPrg->SkarvolinEMail1Click();
  EXPECT_FALSE(app::MainPrg->Label1->isVisible());
  EXPECT_EQ(user.Boxes()[1].text,
            "Quorix Encryption 5.0 is not installed on your computer.  Please contact Trennic "
            "for the lastest version of Quorix Encryption and other encryption products.");
}

TEST_F(MainWindow, LinksStartAProgramPresentAtItsMappedPath) {
  auto marker = c.Root() / "started.txt";
  // The script writes to a .tmp file and renames it, so the marker appears only once complete and
  // the wait never reads half a line.
  c.Write(drive::kQuorixChatExe, "#!/bin/sh\necho \"$0\" > \"" + marker.string() + ".tmp\"\nmv \"" +
                                     marker.string() + ".tmp\" \"" + marker.string() + "\"\n");
  ::chmod(c.Host(drive::kQuorixChatExe).c_str(), 0700);
  app::MainPrg->SkarvolinChat1Click();  // no message box: the program is there
  // The program runs on its own; wait for what it writes, not for a time.
  ASSERT_TRUE(test::WaitForFile(marker));
  // The script writes its own $0, so this checks the program was started by the host path that
  // drive::kQuorixChatExe maps to.
  EXPECT_EQ(c.ReadText("c:\\started.txt"), c.Host(drive::kQuorixChatExe).string() + "\n");
}

TEST_F(MainWindow, InstalledSystemWarningOnEveryActivation) {
  struct Case {
    std::string firstLine;
    bool warns;
  } cases[] = {
      {"Variriv98", true},
      {"VARIRIV98", true},
      {"variriv98\r\nsecond line", true},
      {"Variriv98 ", false},
      {"Variriv9", false},
      {"Variriv98" + std::string(80, 'x'), false},
      {std::string(90, 'x'), false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.firstLine);
    c.Write(drive::kSysnameDat, tc.firstLine);
    // Boxes build up over the cases, so each case counts only the boxes its activation adds.
    std::size_t before = user.Boxes().size();
    if (tc.warns) user.Ok("Installed System In Place");
    app::MainPrg->FormActivate();
    EXPECT_EQ(user.Boxes().size(), before + (tc.warns ? 1 : 0));
  }
}

TEST_F(MainWindow, WarningReturnsAfterClosingTheCodeBook) {
  c.Write(drive::kSysnameDat, "VARIRIV98");
  // Showing the window activates it, which raises the first warning; closing the Code Book
  // activates it again and raises the second.
  user.Ok("Installed System In Place");
  app::MainPrg->Show();
  user.CloseModal().Ok("Installed System In Place");
  app::MainPrg->CodeBook1Click();
  EXPECT_EQ(user.Boxes().size(), 2u);
  EXPECT_EQ(user.Boxes()[1].text,
            "WARNING: The Installed System Control Files are currently in your computer.  For "
            "maximum security it is required to create your own System Control Files.  See the "
            "Help files regarding creating your own files and other security issues.");
}

TEST_F(MainWindow, ActivationClearsTheHintText) {
  app::MainPrg->Show();
  app::MainPrg->SpeedButton4MouseMove();
  // Activation empties the hint's text without hiding the label.
  app::MainPrg->FormActivate();
  EXPECT_TRUE(app::MainPrg->Label1->text().isEmpty());
  EXPECT_TRUE(app::MainPrg->Label1->isVisible());  // visibility unchanged
}

TEST_F(MainWindow, SplashShowsTheMainWindowOnTheFourthTick) {
  app::FTPCover->Show();
  for (int tick = 1; tick <= 3; ++tick) {
    // The first three ticks only count; SplashTicks starts at zero because of SetUp.
    app::FTPCover->Timer1Timer();
    EXPECT_EQ(app::SplashTicks, tick);
    EXPECT_TRUE(app::FTPCover->isVisible());
    EXPECT_FALSE(app::MainPrg->isVisible());
  }
  bool shown = false;
  // The callback runs while the main window is open as a modal, so the splash's state is checked
  // at the moment of the hand-over.
  user.OnModal([&](forms::TForm& form) {
    shown = true;
    EXPECT_EQ(&form, app::MainPrg);
    EXPECT_FALSE(app::FTPCover->isVisible());
    EXPECT_FALSE(app::FTPCover->Timer1->Enabled());
    // Exiting from inside the modal ends it, and the application is checked as terminated
    // afterwards.
    app::MainPrg->Exit1Click();
  });
  app::FTPCover->Timer1Timer();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_FALSE(app::FTPCover->isVisible());
  EXPECT_EQ(app::FTPCover->Label2->text().toStdString(), "Copyright \u00a9 1999-2026 Trennic");
}

TEST_F(MainWindow, FormsAreCreatedInTheirFixedOrder) {
  std::vector<std::string> captions;
  // Forms() is read in creation order, and Qt's meta-object gives each class name with its
  // namespaces.
  for (auto* form : Application.Forms()) captions.push_back(form->metaObject()->className());
  EXPECT_EQ(
      captions,
      (std::vector<std::string>{
          "corvane::app::TFTPCover", "corvane::app::TMainPrg", "corvane::system_forms::TCodeBook",
          "corvane::system_forms::TCreate", "corvane::system_forms::TResSys",
          "corvane::system_forms::TTransSys", "corvane::app::TAbout", "corvane::ftp_forms::TDefine",
          "corvane::ftp_forms::TFTPCon", "corvane::ftp_forms::TRenm", "corvane::ftp_forms::TCrDir",
          "corvane::editor_forms::TEditFile", "corvane::editor_forms::TCrypt",
          "corvane::ftp_forms::TRCrDir", "corvane::ftp_forms::TStats"}));
  // The splash, not the main window, is the application's main form.
  EXPECT_EQ(Application.MainForm(), app::FTPCover);
  EXPECT_EQ(app::MainPrg->Caption(), "Quorix Encryption FTP v4.0");
  EXPECT_EQ(app::MainPrg->File1->title().toStdString(), "&File");
  EXPECT_EQ(app::MainPrg->Exit1->text().toStdString(), "E&xit");
  EXPECT_TRUE(app::MainPrg->N1->isSeparator());
}

TEST_F(MainWindow, KillSystemFromTheMenuWipesTheKeySet) {
  // The K1 content begins with Jw01, the stem of the system files written next, and std::string
  // with a length keeps its four zero bytes.
  c.Write(drive::kK1Dat, std::string("Jw01\0\0\0\0", 8));
  c.Write("c:\\quorix\\ftp\\system\\Jw01.txt", std::string(1880, 'x'));
  c.Write("c:\\quorix\\ftp\\system\\Jw01.bin", std::string(5120, 'y'));
  c.Write(drive::kK2Dat, std::string(104, 'z'));
  // Answering No to the confirmation must leave the files untouched.
  user.Answer(core::IDNO, "Are you Sure?");
  app::MainPrg->KillSystem1Click();
  EXPECT_TRUE(c.Exists(drive::kK1Dat));  // No changes nothing
  user.Answer(core::IDYES).Ok("System Files Killed");
  app::MainPrg->KillSystem1Click();
  EXPECT_FALSE(c.Exists(drive::kK1Dat));
  EXPECT_FALSE(c.Exists("c:\\quorix\\ftp\\system\\Jw01.bin"));
  EXPECT_FALSE(c.Exists(drive::kK2Dat));
  EXPECT_FALSE(c.Exists(drive::kLogDat));  // only the message window's kill logs
}
