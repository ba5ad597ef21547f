/*
 * Builds the dialog shared by the name dialogs. The constructor makes the label and the name box,
 * then a subclass calls MakeButtons, after which PlaceControls lays everything out across the
 * width. On each activation Prepare clears the box, sets and fits the caption, and focuses the
 * box; FitCaption may widen the dialog, lay it out again and re-centre it. Enter clicks the
 * default button while it is enabled. A title-bar close is ignored and handed to the subclass's
 * ExitClick.
 */
#include "ftp/forms/hand_over_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

#include "platform/core/ui.h"
#include "platform/forms/application.h"

namespace corvane::ftp_forms {

namespace {
constexpr std::string_view kNoNameCaption = "No Name Entered";
// The dialog as it was drawn: its width, the buttons' size and their distance from the middle.
constexpr int kDesignWidth = 321;
constexpr int kButtonWidth = 89;
// Each button's centre sits this far from the middle. At the drawn width of 321 the middle is 160,
// so the left button starts at 160 - 84 - 44 = 32 and the right one at 160 + 84 - 44 = 200.
constexpr int kButtonFromMiddle = 84;
}  // namespace

THandOverDialog::THandOverDialog(std::string_view caption, const char* prompt, bool sizeable)
    : TForm(caption), sizeable_(sizeable) {
  setWindowFlags(sizeable ? Qt::Window : (Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint));
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  resize(kDesignWidth, 137);
  // A fixed dialog keeps this size until FitCaption gives it a new fixed width.
  if (!sizeable) setFixedSize(size());

  Label1 = new QLabel(prompt, this);
  Label1->setAlignment(Qt::AlignHCenter);
  Edit1 = new QLineEdit(this);
  Edit1->setMaxLength(255);

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

QPushButton* THandOverDialog::MakeButtons(const char* left, const char* right,
                                          QPushButton*& rightButton) {
  default_ = new QPushButton(left, this);
  default_->setDefault(true);
  rightButton = new QPushButton(right, this);
  right_ = rightButton;
  PlaceControls();
  return default_;
}

void THandOverDialog::PlaceControls() {
  const int w = width();
  Label1->setGeometry(8, 12, w - 16, 17);
  Edit1->setGeometry(16, 36, w - 32, 21);
  const int middle = w / 2;
  if (default_)
    default_->setGeometry(middle - kButtonFromMiddle - kButtonWidth / 2, 80, kButtonWidth, 33);
  if (right_)
    right_->setGeometry(middle + kButtonFromMiddle - kButtonWidth / 2, 80, kButtonWidth, 33);
}

void THandOverDialog::FitCaption() {
  // As wide as the caption needs (a long path would be cut in the title bar), as narrow as it
  // was drawn, and never wider than the screen.
  int fit = std::max(kDesignWidth, forms::CaptionWidth(font(), Caption()));
  if (QScreen* screen = QGuiApplication::primaryScreen())
    fit = std::min(fit, screen->availableGeometry().width());
  // Nothing is done when the fitted width equals the current one. A sizeable dialog is resized so
  // the user can still change its size; a fixed one gets the new width as its fixed size.
  if (fit == width()) return;
  if (sizeable_) {
    resize(fit, height());
  } else {
    setFixedSize(fit, height());
  }
  PlaceControls();
  CenterOnScreen();
}

TMakeFolderDialog::TMakeFolderDialog(std::string_view caption, bool sizeable)
    : THandOverDialog(caption, "Enter New Directory Name", sizeable) {
  Button1 = MakeButtons("&Create", "E&xit", Button2);
  connect(Button1, &QPushButton::clicked, this, forms::Guard([this] { Button1Click(); }));
  connect(Button2, &QPushButton::clicked, this, forms::Guard([this] { Button2Click(); }));
}

void THandOverDialog::Prepare(std::string_view caption) {
  Edit1->clear();
  SetCaption(caption);
  FitCaption();
  Edit1->setFocus();
}

std::optional<std::string> THandOverDialog::TypedName(std::string_view refusal) const {
  std::string name = Edit1->text().toStdString();
  // The text is not trimmed, so a name made only of spaces is accepted.
  if (name.empty()) {
    core::MessageBox(refusal, kNoNameCaption, core::MB_OK);
    return std::nullopt;
  }
  return name;
}

// Enter goes to the default button only while that button is enabled; otherwise the key reaches
// TForm as usual.
void THandOverDialog::keyPressEvent(QKeyEvent* e) {
  // A plain window has no default button of its own: Enter anywhere in the dialog presses it.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && default_ &&
      default_->isEnabled()) {
    default_->click();
    return;
  }
  TForm::keyPressEvent(e);
}

void THandOverDialog::closeEvent(QCloseEvent* e) {
  // Ignored, so the window stays open unless ExitClick closes it.
  e->ignore();
  forms::RunGuarded([this] { ExitClick(); });
}

}  // namespace corvane::ftp_forms
