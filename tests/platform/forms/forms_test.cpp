#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

#include "platform/core/ui.h"
#include "platform/forms/application.h"
#include "platform/forms/form.h"
#include "platform/forms/widgets.h"
#include "tests/support/scripted_user.h"

using namespace corvane;
using forms::Application;

namespace {

class CountingForm : public forms::TForm {
 public:
  CountingForm() : TForm("Counting") {}
  void FormActivate() override { ++activations; }
  int activations = 0;
};

CountingForm* First = nullptr;
CountingForm* Second = nullptr;
CountingForm* Third = nullptr;

class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    Application.ResetForTests();
    Application.CreateForm(First);
    Application.CreateForm(Second);
    Application.CreateForm(Third);
  }
  void TearDown() override { Application.DestroyForms(); }
};

}  // namespace

TEST_F(Forms, ClosingAModalFormReactivatesTheFormBeneath) {
  test::ScriptedUser user;
  First->Show();
  EXPECT_EQ(First->activations, 1);
  user.OnModal([](forms::TForm& form) {
    EXPECT_EQ(&form, Second);
    EXPECT_EQ(Second->activations, 1);
    EXPECT_FALSE(First->isEnabled());  // the windows beneath are held off
    form.Close();
  });
  Second->ShowModal();
  EXPECT_EQ(First->activations, 2);
  EXPECT_TRUE(First->isEnabled());
  EXPECT_FALSE(Second->isVisible());
  EXPECT_EQ(Application.ActiveForm(), First);
}

TEST_F(Forms, MessageBoxesDoNotCountAsActivation) {
  test::ScriptedUser user;
  First->Show();
  user.Ok("Caption");
  core::MessageBox("text", "Caption", core::MB_OK);
  Application.Activate(First);  // the form regains focus after the box
  EXPECT_EQ(First->activations, 1);
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text, "text");
}

TEST_F(Forms, SwitchingBetweenModelessFormsActivatesEachTime) {
  First->Show();
  Second->Show();
  Application.Activate(First);
  Application.Activate(First);  // another program and back: no new activation
  EXPECT_EQ(First->activations, 2);
  EXPECT_EQ(Second->activations, 1);
}

TEST_F(Forms, NestedModalFormsUnwindInOrder) {
  test::ScriptedUser user;
  First->Show();
  user.OnModal([&](forms::TForm&) {
    Third->ShowModal();
    EXPECT_EQ(Second->activations, 2);  // back from Third
    Second->Close();
  });
  user.CloseModal();
  Second->ShowModal();
  EXPECT_EQ(Third->activations, 1);
  EXPECT_EQ(First->activations, 2);
  EXPECT_EQ(user.ModalCaptions().size(), 2u);
}

TEST_F(Forms, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
  test::ScriptedUser user;
  Application.SetTitle("Quorix Encryption FTP");
  user.Ok("Quorix Encryption FTP");
  QPushButton button;
  int after = 0;
  QObject::connect(&button, &QPushButton::clicked, &button, forms::Guard([] {
    core::SetCursor(core::Cursor::HourGlass);
    throw std::runtime_error("530 Login incorrect");
  }));
  button.click();
  ++after;
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text, "530 Login incorrect.");
  EXPECT_EQ(user.Boxes()[0].cursor, core::Cursor::Default);
  EXPECT_EQ(after, 1);
}

TEST_F(Forms, TerminateEndsTheModalRunsForReal) {
  // A real nested loop: no modal driver plays the user; Terminate must end it.
  First->Show();
  QTimer::singleShot(0, [] { Application.Terminate(); });
  Second->ShowModal();
  EXPECT_TRUE(Application.Terminated());
  EXPECT_FALSE(Second->isVisible());
  EXPECT_EQ(First->activations, 1);  // nothing is activated on the way out
}

TEST_F(Forms, CloseBoxEndsAModalRun) {
  First->Show();
  QTimer::singleShot(0, [] { Second->close(); });  // the window manager's close
  Second->ShowModal();
  EXPECT_FALSE(Second->isVisible());
  EXPECT_EQ(First->activations, 2);
}

// The title bar's close button, as the window system delivers it: to the window's handle,
// marked as coming from outside the program.
void CloseFromWindowSystem(QWidget* window) {
  ASSERT_NE(window->windowHandle(), nullptr);
  window->windowHandle()->close();
}

TEST_F(Forms, CloseRequestsDuringACallAreDroppedLikeOtherInput) {
  // The real user interface (no scripted user): its input dropping is what is tested.
  ASSERT_NE(core::Installed(), nullptr);
  First->Show();   // the main form: obeyed, its close would end the program
  Second->Show();  // a modeless form: obeyed, its close would hide it under the running call
  int clickAnswer = 0;
  int closeAnswer = 0;
  {
    core::BlockingCall call;
    CloseFromWindowSystem(First);
    CloseFromWindowSystem(Second);
    core::ProcessPendingEvents();
    EXPECT_TRUE(First->isVisible());
    EXPECT_TRUE(Second->isVisible());
    // A box opened during the call still takes a click through the window system ...
    QTimer::singleShot(0, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      QWidget* no = box->button(QMessageBox::No);
      QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                        no->mapTo(box, no->rect().center()));
    });
    clickAnswer = core::MessageBox("Go on?", "Are you Sure?", core::MB_YESNOCANCEL);
    // ... and closes by its close button (Cancel).
    QTimer::singleShot(0, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      CloseFromWindowSystem(box);
    });
    closeAnswer = core::MessageBox("Go on?", "Are you Sure?", core::MB_YESNOCANCEL);
  }
  EXPECT_EQ(clickAnswer, core::IDNO);
  EXPECT_EQ(closeAnswer, core::IDCANCEL);
  // Nothing was kept to run afterwards.
  QCoreApplication::processEvents();
  EXPECT_TRUE(First->isVisible());
  EXPECT_TRUE(Second->isVisible());
  // Outside a call the same request is obeyed.
  CloseFromWindowSystem(Second);
  EXPECT_FALSE(Second->isVisible());
  EXPECT_TRUE(First->isVisible());
}

// The window system activates a window the user clicks during a call; the activation's
// handler would run inside the call, so it is dropped with the click.
TEST_F(Forms, WindowActivationDuringACallRunsNoActivation) {
  ASSERT_NE(core::Installed(), nullptr);
  First->Show();
  Second->Show();
  ASSERT_EQ(Application.ActiveForm(), Second);
  const int firstBefore = First->activations;
  {
    core::BlockingCall call;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(First, &activate);
    core::ProcessPendingEvents();
    EXPECT_EQ(First->activations, firstBefore);
    EXPECT_EQ(Application.ActiveForm(), Second);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(First->activations, firstBefore);
  // Outside a call the same activation runs as always.
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(First, &activate);
  EXPECT_EQ(First->activations, firstBefore + 1);
  EXPECT_EQ(Application.ActiveForm(), First);
}

TEST(Gauge, RepaintsOnlyWhenTheWholePercentChanges) {
  forms::TCGauge gauge;
  for (int done = 0; done <= 7000; ++done) gauge.SetProgress(forms::TCGauge::Percent(done, 7000));
  EXPECT_EQ(gauge.Progress(), 100);
  EXPECT_EQ(gauge.RepaintCount(), 100);
  EXPECT_EQ(forms::TCGauge::Percent(46415, 46416), 99);
  EXPECT_EQ(forms::TCGauge::Percent(5, 0), 0);
}

namespace {
// Presses a button of the message box on screen once it is up.
void PressOnBox(QMessageBox::StandardButton which, bool closeInstead = false) {
  QTimer::singleShot(0, [which, closeInstead] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    if (closeInstead) {
      box->reject();  // what the close box and Escape do
    } else {
      box->button(which)->click();
    }
  });
}
}  // namespace

TEST(RealMessageBox, ButtonsAndAnswersFollowTheFlags) {
  // No scripted user: the application object's own boxes are on screen.
  ASSERT_NE(core::Installed(), nullptr);
  struct Case {
    int flags;
    QMessageBox::StandardButton press;
    bool close;
    int answer;
  } cases[] = {
      {core::MB_OK, QMessageBox::Ok, false, core::IDOK},
      {core::MB_YESNOCANCEL, QMessageBox::Yes, false, core::IDYES},
      {core::MB_YESNOCANCEL, QMessageBox::No, false, core::IDNO},
      {core::MB_YESNOCANCEL, QMessageBox::Cancel, false, core::IDCANCEL},
      {core::MB_YESNOCANCEL, QMessageBox::NoButton, true, core::IDCANCEL},
      {core::MB_YESNO, QMessageBox::Yes, false, core::IDYES},
      {core::MB_YESNO, QMessageBox::No, false, core::IDNO},
  };
  for (const auto& tc : cases) {
    PressOnBox(tc.press, tc.close);
    EXPECT_EQ(core::MessageBox("Delete it?", "Are you Sure?", tc.flags), tc.answer)
        << "flags " << tc.flags;
  }
}

// A short text under a longer caption: the box is wide enough for the window system to show
// the whole caption beside the title bar's buttons.
TEST(RealMessageBox, ABoxIsAtLeastAsWideAsItsCaptionNeeds) {
  ASSERT_NE(core::Installed(), nullptr);
  const char* captions[] = {"Setup Altered", "New Password in Place", "Copy Completed",
                            "Quorix Encryption FTP v4.0"};
  for (const char* caption : captions) {
    SCOPED_TRACE(caption);
    int width = 0;
    int captionWidth = 0;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      QFont titleFont = box->font();
      titleFont.setBold(true);
      captionWidth = QFontMetrics(titleFont).horizontalAdvance(caption);
      width = box->width();
      box->button(QMessageBox::Ok)->click();
    });
    core::MessageBox("Done.", caption, core::MB_OK);
    // Room for the caption and for an icon and three buttons of a title bar beside it.
    EXPECT_GE(width, captionWidth + 4 * 24);
  }
}

TEST(RealMessageBox, IconFlagsShowTheirIconBesideTheButtons) {
  ASSERT_NE(core::Installed(), nullptr);
  struct Case {
    int flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton press;
    int answer;
  } cases[] = {
      {core::MB_OK, QMessageBox::NoIcon, QMessageBox::Ok, core::IDOK},
      {core::MB_OK | core::MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::Ok,
       core::IDOK},
      {core::MB_OK | core::MB_ICONSTOP, QMessageBox::Critical, QMessageBox::Ok, core::IDOK},
      {core::MB_YESNO | core::MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::No,
       core::IDNO},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.flags);
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shown = box->icon();
      box->button(tc.press)->click();
    });
    EXPECT_EQ(core::MessageBox("Done.", "Finished", tc.flags), tc.answer);
    EXPECT_EQ(shown, tc.icon);
  }
}
