#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/file_list.h"
#include "platform/forms/form.h"

namespace corvane::ftp_forms {

// Define FTP Sites: lists the site setups of setup.dat, shows one for editing, adds, changes
// and deletes them. It keeps no state beyond its controls.
class TDefine : public forms::TForm {
  Q_OBJECT
 public:
  TDefine();

  void FormActivate() override;
  void ListBox1Click();
  void Button2Click();  // Save
  void Button3Click();  // Delete
  void Button4Click();  // Reset
  void Button1Click();  // Exit

  forms::TListBox* ListBox1;  // setup names in file order
  QLabel* Label6;
  QLineEdit* Edit6;  // Setup Name
  QLabel* Label1;
  QLineEdit* Edit1;  // Host
  QLabel* Label2;
  QLineEdit* Edit2;  // User ID
  QLabel* Label3;
  QLineEdit* Edit3;  // Password, masked
  QLabel* Label4;
  QLineEdit* Edit4;  // Proxy Server
  QLabel* Label5;
  QLineEdit* Edit5;  // Proxy Port
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button1;

 private:
  void DefaultBoxes();
  void FillNames();
};

extern TDefine* Define;

}  // namespace corvane::ftp_forms
