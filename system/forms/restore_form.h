// Restore System: brings a key set back into the system folder from a folder the user picks,
// with the code book and the address book on request.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "platform/forms/form.h"
#include "system/forms/folder_run_panel.h"

namespace corvane::system_forms {

class TResSys : public forms::TForm {
  Q_OBJECT
 public:
  TResSys();

  TFolderRunPanel Panel;  // the folder chooser, folder line and gauge Copy System has too
  QLabel* Label1;
  forms::TDriveComboBox* DriveComboBox1;
  forms::TDirectoryListBox* DirectoryListBox1;
  QLabel* Label2;  // the folder line, during a run the current step
  forms::TCGauge* CGauge1;
  QPushButton* Button1;
  QPushButton* Button2;

  void FormCreate() override;
  void FormActivate() override;
  void DriveComboBox1Change();
  void DirectoryListBox1Change();
  void Button1Click();
  void Button2Click();
};

extern TResSys* ResSys;

}  // namespace corvane::system_forms
