// Copy System: backs the installed key set up into a folder the user picks, with the code
// book when asked.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "platform/forms/form.h"
#include "system/forms/folder_run_panel.h"

namespace corvane::system_forms {

class TTransSys : public forms::TForm {
  Q_OBJECT
 public:
  TTransSys();

  TFolderRunPanel Panel;  // the folder chooser, folder line and gauge Restore System has too
  forms::TDriveComboBox* DriveComboBox1;
  forms::TDirectoryListBox* DirectoryListBox1;
  QPushButton* Button1;
  QPushButton* Button2;
  QLabel* Label1;
  QLabel* Label2;        // the folder line, during a run the current step
  QCheckBox* CheckBox1;  // "Include Code Book"
  QLabel* Label3;
  forms::TCGauge* CGauge1;

  void FormCreate() override;
  void FormActivate() override;
  void DriveComboBox1Change();
  void DirectoryListBox1Change();
  void Button1Click();
  void Button2Click();
};

extern TTransSys* TransSys;

}  // namespace corvane::system_forms
