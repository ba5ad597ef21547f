/*
 * Builds the frameless start-up window, a silver panel of title, version and notice labels. Its
 * timer handler counts calls in SplashTicks, and on the fourth call it stops the timer, hides the
 * splash, shows the main window modally and then closes the splash. The first notice line is
 * written in FormActivate, not in construction.
 */
#include "app/splash_form.h"

#include "app/main_form.h"
#include "app/notice.h"
#include "platform/forms/look.h"
#include "platform/qtcore/qt_string.h"

namespace corvane::app {

int SplashTicks = 0;
TFTPCover* FTPCover = nullptr;

namespace {
// One flag sets both bold and italic, and position and text are left to the caller.
QLabel* MakeLabel(QWidget* parent, int x, int y, const char* family, int px, bool boldItalic) {
  auto* label = new QLabel(parent);
  label->setFont(forms::PixelFont(family, px, boldItalic, boldItalic));
  label->move(x, y);
  return label;
}
}  // namespace

TFTPCover::TFTPCover() : TForm("FTPCover") {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(425, 277);
  CenterOnScreen();

  Panel1 = new forms::TPanel(this);
  Panel1->setGeometry(0, 0, 427, 279);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(2);
  forms::SetGround(Panel1, forms::clSilver);
  forms::SetInk(Panel1, forms::clBlack);

  Label1 = MakeLabel(Panel1, 24, 32, "Times New Roman", 37, true);
  Label1->setText("Quorix Encryption FTP");
  Label1->adjustSize();
  Label5 = MakeLabel(Panel1, 192, 72, "Times New Roman", 27, true);
  Label5->setText("v4.0");
  Label5->adjustSize();
  Label2 = MakeLabel(Panel1, 8, 112, "MS Sans Serif", 11, false);
  Label2->setFixedWidth(409);
  Label2->setAlignment(Qt::AlignHCenter);
  Label3 = MakeLabel(Panel1, 168, 128, "MS Sans Serif", 11, false);
  Label3->setText(kSecondNoticeLine);
  Label3->adjustSize();
  Label4 = MakeLabel(Panel1, 88, 160, "MS Sans Serif", 11, false);
  Label4->setFixedSize(257, 73);
  Label4->setWordWrap(true);
  Label4->setText(
      "This program is protected by copyright law. Unauthorised copying or distribution of "
      "this program, or of any part of it, is prohibited.");

  Timer1 = new forms::TTimer(this, 1000, true);
  Timer1->OnTimer = [this] { Timer1Timer(); };
}

void TFTPCover::FormActivate() {
  Label2->setText(qtcore::ToQ(kNoticeLine));
}

// SplashTicks goes from 0 to 1, 2 and 3 on the first three calls, and the fourth call finds 3 and
// hands over.
void TFTPCover::Timer1Timer() {
  if (SplashTicks != 3) {
    ++SplashTicks;
    return;
  }
  Timer1->SetEnabled(false);
  FTPCover->Hide();
  // MainPrg must already exist here, and CreateAllForms creates it right after this form.
  MainPrg->ShowModal();
  Close();
}

}  // namespace corvane::app
