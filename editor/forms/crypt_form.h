#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdint>
#include <string>

#include "editor/message_run.h"
#include "platform/forms/form.h"

namespace corvane::editor_forms {

// Encrypt Text Message: the key components for one message, then the encryption of the
// editor's text into an armoured message or the decryption of one, with the window's own
// engine. Kill System and Restore System are at hand without leaving the editor.
class TCrypt : public forms::TForm {
  Q_OBJECT
 public:
  TCrypt();

  void FormActivate() override;
  void ComboBox4Click();
  void Button1Click();  // Exit
  void Button2Click();  // Restore System
  void Button3Click();  // Kill System
  void Button4Click();  // the MessageMode action

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QComboBox* ComboBox4;  // code names
  QComboBox* ComboBox1;  // wheel set
  QComboBox* ComboBox2;  // scheme
  QComboBox* ComboBox3;  // text parameter record
  QComboBox* ComboBox6;  // Use Expansion
  QComboBox* ComboBox5;  // Shift Ratio
  QPushButton* Button3;
  QPushButton* Button2;
  QPushButton* Button4;
  QPushButton* Button1;
  QPlainTextEdit* Memo1;  // hidden

 private:
  // Activation steps 4 to 7 and 11: the key components, the keys' sum, the preselection and
  // the code book.
  void FillKeyLists();
  editor::MessageBoxes Boxes() const;
};

extern TCrypt* Crypt;

// MessageMode: the first line of crypt.typ, at most 11 characters.
extern std::string MessageMode;
// The sum of the Keys of k3.txt's first record, kept while k3.txt holds none.
extern std::int32_t MessageKeysSum;

}  // namespace corvane::editor_forms
