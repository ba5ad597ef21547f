#include "platform/forms/form.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <vector>

#include "platform/forms/application.h"
#include "platform/qtcore/qt_string.h"

namespace corvane::forms {

namespace {
// Room the window system's title bar takes beside the caption: the window's icon and its
// buttons, with some to spare for a title font larger than the program's.
constexpr int kTitleBarExtras = 140;
}  // namespace

int CaptionWidth(const QFont& font, std::string_view caption) {
  QFont titleFont = font;
  titleFont.setBold(true);
  return QFontMetrics(titleFont).horizontalAdvance(qtcore::ToQ(caption)) + kTitleBarExtras;
}

TForm::TForm(std::string_view caption, QWidget* parent) : QWidget(parent, Qt::Window) {
  SetCaption(caption);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm() {
  if (modalLoop_) modalLoop_->exit(0);
}

void TForm::CenterOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The client area is centred, as the window was designed: setGeometry places the client
  // area where move would place the frame.
  QRect place = rect();
  place.moveCenter(screen->availableGeometry().center());
  setGeometry(place);
}

std::string TForm::Caption() const {
  return windowTitle().toStdString();
}

void TForm::SetCaption(std::string_view caption) {
  setWindowTitle(qtcore::ToQ(caption));
}

void TForm::Show() {
  show();
  raise();
  activateWindow();
  if (isEnabled()) Application.Activate(this);
}

int TForm::ShowModal() {
  if (modalRunning_) return 0;
  TForm* beneath = Application.ActiveForm();

  // Like the platform's modal run: the windows visible now are disabled until it ends;
  // windows shown later from inside the run stay usable.
  std::vector<QPointer<TForm>> disabled;
  for (TForm* form : Application.Forms()) {
    if (form != this && form->isVisible() && form->isEnabled()) {
      form->setEnabled(false);
      disabled.emplace_back(form);
    }
  }

  modalRunning_ = true;
  closeRequested_ = false;
  show();
  raise();
  activateWindow();
  Application.Activate(this);

  if (!closeRequested_ && !Application.Terminated()) {
    if (ModalDriver* driver = Application.modalDriver()) {
      driver->Run(*this);
      if (!closeRequested_ && !Application.Terminated()) driver->LeftOpen(*this);
    } else {
      QEventLoop loop;
      modalLoop_ = &loop;
      loop.exec(QEventLoop::DialogExec);
      modalLoop_ = nullptr;
    }
  }

  modalRunning_ = false;
  hide();
  Application.FormHidden(this);
  for (auto& form : disabled) {
    if (form) form->setEnabled(true);
  }
  if (beneath && beneath != this && beneath->isVisible() && !Application.Terminated())
    Application.Activate(beneath);
  return 0;
}

void TForm::Hide() {
  hide();
  Application.FormHidden(this);
}

void TForm::Close() {
  if (modalRunning_) {
    closeRequested_ = true;
    if (modalLoop_) modalLoop_->exit(0);
    return;
  }
  Hide();
  if (this == Application.MainForm()) Application.MainFormClosed();
}

bool TForm::event(QEvent* e) {
  // The window system activates a window the user clicks even while a call runs; the click
  // itself is dropped, and so is the activation, whose handler would run inside the call.
  if (e->type() == QEvent::WindowActivate && isEnabled() && isVisible() &&
      !Application.CallRunning()) {
    Application.Activate(this);
  }
  return QWidget::event(e);
}

void TForm::showEvent(QShowEvent* e) {
  // The size is final here (a laid-out form has been fitted to its contents) and the window
  // not yet on the screen.
  if (!placed_ && isWindow() && !isMaximized() && !isFullScreen()) PlaceOnScreen();
  placed_ = true;
  QWidget::showEvent(e);
}

void TForm::PlaceOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  if (!testAttribute(Qt::WA_Moved)) {
    CenterOnScreen();
    return;
  }
  const QRect work = screen->availableGeometry();
  QRect place = geometry();
  place.moveRight(std::min(place.right(), work.right()));
  place.moveBottom(std::min(place.bottom(), work.bottom()));
  place.moveLeft(std::max(place.left(), work.left()));
  place.moveTop(std::max(place.top(), work.top()));
  if (place != geometry()) setGeometry(place);
}

void TForm::CloseAfterCall() {
  Application.CloseAfterCall(this);
}

void TForm::CloseRequestedDuringCall() {
  // One question at a time: a second request while a form asks is dropped.
  static bool asking = false;
  if (asking) return;
  asking = true;
  RunGuarded([this] { CloseDuringCall(); });
  asking = false;
}

void TForm::closeEvent(QCloseEvent* e) {
  // The close box closes the form our way: a modal run ends, a modeless form hides.
  e->ignore();
  if (Application.CallRunning()) return CloseRequestedDuringCall();
  RunGuarded([this] { Close(); });
}

}  // namespace corvane::forms
