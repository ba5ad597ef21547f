// The local make-folder dialog: the FTP window gives it the current local folder in
// create.dat; Create makes the typed folder there itself. Both buttons remove create.dat.
#pragma once

#include "ftp/forms/hand_over_dialog.h"

namespace corvane::ftp_forms {

class TCrDir : public TMakeFolderDialog {
  Q_OBJECT
 public:
  TCrDir();

  void FormActivate() override;
  void Button1Click() override;  // Create
  void Button2Click() override;  // Exit
};

extern TCrDir* CrDir;

}  // namespace corvane::ftp_forms
