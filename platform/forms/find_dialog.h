// The platform's find dialog: modeless, a "Find what" box, Match case and Match whole word
// ticks, a direction, Find Next and Cancel. It searches nothing itself: each Find Next calls
// OnFind, and the owner reads the box and the ticks as it needs them. Like the platform's other
// dialogs it does not count as a form of the program: showing it activates nothing.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <string>

namespace corvane::forms {

class TFindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TFindDialog(QWidget* owner);

  QString FindText() const { return FindWhat->text(); }
  bool MatchCase() const { return MatchCaseBox->isChecked(); }
  bool WholeWord() const { return WholeWordBox->isChecked(); }
  bool SearchDown() const { return DownButton->isChecked(); }

  // Shows the dialog at the screen position given, without waiting.
  void Execute(int screenX, int screenY);
  // Closes the dialog (also when its owner closes it after a search that found nothing).
  void CloseDialog();

  // Runs for every Find Next, inside the handler guard.
  std::function<void()> OnFind;

  QLineEdit* FindWhat;
  QCheckBox* WholeWordBox;
  QCheckBox* MatchCaseBox;
  QRadioButton* UpButton;
  QRadioButton* DownButton;
  QPushButton* FindNextButton;
  QPushButton* CancelButton;
};

}  // namespace corvane::forms
