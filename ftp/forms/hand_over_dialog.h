// What the three small name dialogs of the FTP window share: a label over a name box, two
// buttons, the one that Enter presses, the refusal of an empty name box, and a close by the
// title bar that counts as Exit (so that a hand-over file never keeps a question as if it
// were the answer).
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <string>
#include <string_view>

#include "platform/forms/form.h"

namespace corvane::ftp_forms {

class THandOverDialog : public forms::TForm {
  Q_OBJECT
 public:
  QLabel* Label1;
  QLineEdit* Edit1;  // the new name, at most 255 characters

 protected:
  THandOverDialog(std::string_view caption, const char* prompt, bool sizeable);
  // The left and right buttons; the left one is the default (Enter).
  QPushButton* MakeButtons(const char* left, const char* right, QPushButton*& rightButton);

  // Clears the name box, sets the caption and puts the focus in the box.
  void Prepare(std::string_view caption);
  // The typed name; nothing (after telling the user `refusal`) when the box is empty.
  std::optional<std::string> TypedName(std::string_view refusal) const;

  // What the Exit button does; a close by the title bar does the same.
  virtual void ExitClick() = 0;

  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // Lays the controls out across the dialog's width, the buttons about its middle.
  void PlaceControls();
  // Widens the dialog so that the title bar shows its caption whole, within the screen.
  void FitCaption();

  bool sizeable_;
  QPushButton* default_ = nullptr;
  QPushButton* right_ = nullptr;
};

// The two make-folder dialogs: "&Create" at the left (Enter), "E&xit" at the right.
class TMakeFolderDialog : public THandOverDialog {
  Q_OBJECT
 public:
  virtual void Button1Click() = 0;  // Create
  virtual void Button2Click() = 0;  // Exit

  QPushButton* Button1;
  QPushButton* Button2;

 protected:
  TMakeFolderDialog(std::string_view caption, bool sizeable);
  void ExitClick() override { Button2Click(); }
};

}  // namespace corvane::ftp_forms
