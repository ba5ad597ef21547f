#include "ftp/forms/hand_over_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "platform/core/ui.h"
#include "platform/forms/application.h"

namespace corvane {

namespace {
constexpr std::string_view kNoNameCaption = "No Name Entered";
}

THandOverDialog::THandOverDialog(std::string_view caption, const char* prompt, bool sizeable)
    : TForm(caption) {
  setWindowFlags(sizeable ? Qt::Window : (Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint));
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  resize(321, 137);
  if (!sizeable) setFixedSize(size());

  Label1 = new QLabel(prompt, this);
  Label1->setAlignment(Qt::AlignHCenter);
  Label1->setGeometry(8, 12, 305, 17);
  Edit1 = new QLineEdit(this);
  Edit1->setMaxLength(255);
  Edit1->setGeometry(16, 36, 289, 21);

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

QPushButton* THandOverDialog::MakeButtons(const char* left, const char* right,
                                          QPushButton*& rightButton) {
  default_ = new QPushButton(left, this);
  default_->setGeometry(32, 80, 89, 33);
  default_->setDefault(true);
  rightButton = new QPushButton(right, this);
  rightButton->setGeometry(200, 80, 89, 33);
  return default_;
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
  Edit1->setFocus();
}

std::optional<std::string> THandOverDialog::TypedName(std::string_view refusal) const {
  std::string name = Edit1->text().toStdString();
  if (name.empty()) {
    ui::MessageBox(refusal, kNoNameCaption, ui::MB_OK);
    return std::nullopt;
  }
  return name;
}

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
  e->ignore();
  forms::RunGuarded([this] { ExitClick(); });
}

}  // namespace corvane
