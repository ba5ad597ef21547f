// Restore System: brings a key set back into the system folder from a folder the user picks,
// with the code book and the address book on request.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "platform/forms/drive_lists.h"
#include "platform/forms/form.h"
#include "platform/forms/widgets.h"
#include "system/system_copy.h"

namespace corvane {

class TResSys : public forms::TForm {
  Q_OBJECT
 public:
  TResSys();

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

 private:
  // The folder line and the gauge as a copy run drives them.
  syscopy::RunView View();
};

extern TResSys* ResSys;

}  // namespace corvane
