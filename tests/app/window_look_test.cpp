#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include <vector>

#include "app/about_form.h"
#include "app/main_form.h"
#include "app/splash_form.h"
#include "app/win_main.h"
#include "editor/forms/edit_form.h"
#include "ftp/forms/define_form.h"
#include "ftp/forms/ftp_form.h"
#include "platform/forms/application.h"
#include "platform/forms/look.h"
#include "system/forms/code_book_form.h"
#include "system/forms/copy_form.h"
#include "system/forms/create_form.h"
#include "system/forms/restore_form.h"
#include "tests/app/rendered.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_drive.h"

using namespace corvane;
using forms::Application;

namespace {

class WindowLook : public ::testing::Test {
 protected:
  void SetUp() override {
    Application.ResetForTests();
    app::CreateAllForms();
  }
  void TearDown() override { Application.DestroyForms(); }

  test::TempDriveC c;
  test::ScriptedUser user;
};

struct Ink {
  QLabel* label;
  QColor ink;
};

// Each label is drawn on the window's ground in its own colour, and stands out from it.
void ExpectGroundAndInks(QWidget* window, QRect groundArea, QColor ground,
                         const std::vector<Ink>& inks, double minContrast) {
  QImage shot = test::Rendered(window);
  QColor seen = test::GroundOf(shot, groundArea);
  EXPECT_TRUE(test::Near(seen, ground)) << "ground " << seen.name().toStdString();
  for (const auto& [label, ink] : inks) {
    SCOPED_TRACE(label->text().toStdString());
    ASSERT_FALSE(label->text().isEmpty());
    QRect area = test::RectInWindow(label);
    QColor under = test::GroundOf(shot, area);
    EXPECT_TRUE(test::Near(under, ground)) << "under the text " << under.name().toStdString();
    QColor drawn = test::InkOf(shot, area, under);
    EXPECT_TRUE(test::Near(drawn, ink, 24)) << "text " << drawn.name().toStdString();
    EXPECT_GE(test::Contrast(drawn, under), minContrast);
  }
}

}  // namespace

TEST_F(WindowLook, AboutIsYellowAndWhiteOnGreyInTheMiddleOfTheScreen) {
  app::MainPrg->Show();
  bool shown = false;
  user.OnModal([&](forms::TForm& form) {
    shown = true;
    ASSERT_EQ(&form, app::About);
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((app::About->geometry().center() - screen.center()).manhattanLength(), 1)
        << app::About->geometry().x() << "," << app::About->geometry().y() << " " << screen.width()
        << "x" << screen.height();
    EXPECT_EQ(app::About->size(), QSize(427, 348));
    // Grey and white give 4:1, yellow on grey a little less: both are read at a glance,
    // while the light ground this window once had gave hardly more than 1:1.
    ExpectGroundAndInks(app::About, QRect(0, 0, 427, 20), forms::clGray,
                        {{app::About->Label1, forms::clYellow},
                         {app::About->Label2, forms::clWhite},
                         {app::About->Label3, forms::clWhite},
                         {app::About->Label5, forms::clWhite},
                         {app::About->Label9, forms::clWhite}},
                        3.0);
    app::About->Button1Click();
  });
  app::MainPrg->About1Click();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(app::About->isVisible());
}

TEST_F(WindowLook, SplashIsBlackOnSilverInTheMiddleOfTheScreen) {
  app::FTPCover->Show();
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE((app::FTPCover->geometry().center() - screen.center()).manhattanLength(), 1);
  ExpectGroundAndInks(app::FTPCover, QRect(8, 8, 409, 16), forms::clSilver,
                      {{app::FTPCover->Label1, forms::clBlack},
                       {app::FTPCover->Label5, forms::clBlack},
                       {app::FTPCover->Label2, forms::clBlack},
                       {app::FTPCover->Label3, forms::clBlack},
                       {app::FTPCover->Label4, forms::clBlack}},
                      7.0);
}

// The windows placed in the middle of the screen have their client area there, whichever
// window frame the window system adds; so have the windows given no place of their own (Define
// FTP Sites, the editor), which the window system would otherwise put in a corner.
TEST_F(WindowLook, CentredWindowsAreInTheMiddleOfTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (forms::TForm* form : std::vector<forms::TForm*>{app::FTPCover, app::About,
                                                       system_forms::Create, system_forms::CodeBook,
                                                       system_forms::ResSys, system_forms::TransSys,
                                                       ftp_forms::Define, editor_forms::EditFile}) {
    SCOPED_TRACE(form->Caption());
    form->show();
    EXPECT_LE((form->geometry().center() - screen.center()).manhattanLength(), 1)
        << form->geometry().x() << "," << form->geometry().y();
    form->Hide();
  }
}

// Every window opens within the screen: the main window at its own place, the others where
// their place or the middle of the screen puts them.
TEST_F(WindowLook, WindowsOpenWithinTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (forms::TForm* form : Application.Forms()) {
    if (form == ftp_forms::FTPCon) continue;  // shown maximized
    SCOPED_TRACE(form->Caption());
    form->show();
    EXPECT_TRUE(screen.contains(form->geometry()))
        << form->geometry().x() << "," << form->geometry().y() << " " << form->width() << "x"
        << form->height();
    form->Hide();
  }
  EXPECT_EQ(app::MainPrg->pos(), QPoint(27, 103));
}

// Copy System's drive box is white, and its drop-down shows the highlighted drive as legibly
// as the others.
TEST_F(WindowLook, CopySystemDriveDropDownShowsTheHighlightedEntry) {
  system_forms::TransSys->show();
  QComboBox* box = system_forms::TransSys->DriveComboBox1;
  ASSERT_GT(box->count(), 0);
  const QImage closed = test::Rendered(system_forms::TransSys);
  const QColor closedGround =
      test::GroundOf(closed, test::RectInWindow(box).adjusted(3, 3, -3, -3));
  EXPECT_TRUE(test::Near(closedGround, forms::clWhite)) << closedGround.name().toStdString();
  box->showPopup();
  QAbstractItemView* view = box->view();
  const QModelIndex highlighted = view->model()->index(box->currentIndex(), 0);
  view->setCurrentIndex(highlighted);
  const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect row = view->visualRect(highlighted).adjusted(1, 1, -1, -1);
  const QColor ground = test::GroundOf(shot, row);
  const QColor ink = test::InkOf(shot, row, ground);
  EXPECT_GE(test::Contrast(ink, ground), 3.0)
      << "text " << ink.name().toStdString() << " on " << ground.name().toStdString();
  box->hidePopup();
  system_forms::TransSys->Hide();
}
