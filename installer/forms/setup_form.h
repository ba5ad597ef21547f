// The installer's title window: the program's name and notices on a dark blue ground, the
// status line of the installation, and the Install and Exit buttons.
#pragma once

#include <QLabel>
#include <QPushButton>

#include <string>

#include "installer/install.h"
#include "platform/forms/form.h"

namespace corvane::installer_forms {

// The folder the installer was started from: the installation medium.
extern std::string SourceFolder;

class TSetup : public forms::TForm {
  Q_OBJECT

 public:
  TSetup();
  // Load: the notices, and the medium's folder.
  void FormCreate() override;

  void Command1Click();  // Install
  void Command3Click();  // Exit
  // The installation from SourceFolder, with its stages in the status line.
  installer::InstallOutcome InstallFiles();

  QLabel* Label1 = nullptr;  // title
  QLabel* Label2 = nullptr;  // ownership notice
  QLabel* Label3 = nullptr;  // second ownership line
  QLabel* Label4 = nullptr;  // contact lines and the warning against copying
  QLabel* Label5 = nullptr;  // status line
  QLabel* Label6 = nullptr;  // version
  QPushButton* Command1 = nullptr;
  QPushButton* Command3 = nullptr;
};

extern TSetup* Setup;

// Creates the installer's two windows, the title window first (the main form).
void CreateSetupForms();

}  // namespace corvane::installer_forms
