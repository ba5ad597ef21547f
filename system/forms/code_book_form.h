#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "platform/forms/form.h"

namespace corvane::system_forms {

// The Code Book window: names combinations of key components. It keeps no state beyond its
// controls; every handler reads the files afresh.
class TCodeBook : public forms::TForm {
  Q_OBJECT
 public:
  TCodeBook();

  void FormActivate() override;
  void ComboBox5Click();
  void Button2Click();  // Save
  void Button3Click();  // Delete
  void Button1Click();  // Exit

  QComboBox* ComboBox5;  // code name, listed sorted
  QComboBox* ComboBox1;  // Key Component 1: wheel-set name
  QComboBox* ComboBox2;  // Key Component 2: scheme number
  QComboBox* ComboBox3;  // Key Component 3 - Text
  QComboBox* ComboBox4;  // Key Component 3 - Binary
  QLabel* Label5;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button1;

 private:
  void FillCodeNames();
};

extern TCodeBook* CodeBook;

}  // namespace corvane::system_forms
