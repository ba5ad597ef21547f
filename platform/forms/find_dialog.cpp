/*
 * Builds the find dialog's widgets in a grid, enables Find Next only while the text box holds
 * text, and sends each Find Next to OnFind inside the handler guard. Cancel only hides the dialog,
 * and Execute shows it at a screen position without blocking.
 */
#include "platform/forms/find_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/forms/application.h"

namespace corvane::forms {

TFindDialog::TFindDialog(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Find");
  setModal(false);

  auto* grid = new QGridLayout(this);
  auto* label = new QLabel("Fi&nd what:", this);
  FindWhat = new QLineEdit(this);
  // The buddy makes Alt+N put the focus in the text box.
  label->setBuddy(FindWhat);
  WholeWordBox = new QCheckBox("Match &whole word only", this);
  MatchCaseBox = new QCheckBox("Match &case", this);

  auto* direction = new QGroupBox("Direction", this);
  auto* directionRow = new QHBoxLayout(direction);
  UpButton = new QRadioButton("&Up", direction);
  DownButton = new QRadioButton("&Down", direction);
  DownButton->setChecked(true);
  directionRow->addWidget(UpButton);
  directionRow->addWidget(DownButton);

  FindNextButton = new QPushButton("&Find Next", this);
  // As the default button, Find Next is pressed by Enter in the text box, but only while it is
  // enabled.
  FindNextButton->setDefault(true);
  FindNextButton->setEnabled(false);
  CancelButton = new QPushButton("Cancel", this);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(FindNextButton);
  buttons->addWidget(CancelButton);
  buttons->addStretch(1);

  grid->addWidget(label, 0, 0);
  grid->addWidget(FindWhat, 0, 1, 1, 2);
  grid->addWidget(WholeWordBox, 1, 0, 1, 2);
  grid->addWidget(MatchCaseBox, 2, 0, 1, 2);
  grid->addWidget(direction, 1, 2, 2, 1);
  grid->addLayout(buttons, 0, 3, 3, 1);

  // Nothing to look for until something is typed, as on the platform.
  connect(FindWhat, &QLineEdit::textChanged, this,
          [this](const QString& text) { FindNextButton->setEnabled(!text.isEmpty()); });
  // Guard runs OnFind through RunGuarded, so an exception from the search is shown rather than
  // passed into Qt.
  connect(FindNextButton, &QPushButton::clicked, this, Guard([this] {
            if (OnFind) OnFind();
          }));
  // Cancel only hides the dialog, so the text, ticks and direction are still there at the next
  // Execute.
  connect(CancelButton, &QPushButton::clicked, this, [this] { CloseDialog(); });
}

void TFindDialog::Execute(int screenX, int screenY) {
  move(screenX, screenY);
  show();
  raise();
  // raise and activateWindow bring a dialog that is already open to the front.
  activateWindow();
  FindWhat->setFocus();
}

void TFindDialog::CloseDialog() {
  hide();
}

}  // namespace corvane::forms
