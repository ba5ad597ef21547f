// The remote make-folder dialog: Create answers the FTP window with the typed folder name in
// remote.crt; Exit writes nothing.
#pragma once

#include "ftp/forms/hand_over_dialog.h"

namespace corvane::ftp_forms {

class TRCrDir : public TMakeFolderDialog {
  Q_OBJECT
 public:
  TRCrDir();

  void FormActivate() override;
  void Button1Click() override;  // Create
  void Button2Click() override;  // Exit
};

extern TRCrDir* RCrDir;

}  // namespace corvane::ftp_forms
