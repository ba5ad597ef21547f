// The rename dialog: asks a new name for a local or remote file. The FTP window gives it the
// current name in ren.dat; Rename answers with the new name in the same file, Exit removes it.
#pragma once

#include "ftp/forms/hand_over_dialog.h"

namespace corvane::ftp_forms {

class TRenm : public THandOverDialog {
  Q_OBJECT
 public:
  TRenm();

  void FormActivate() override;
  void Button2Click();  // Rename
  void Button1Click();  // Exit

  QPushButton* Button2;
  QPushButton* Button1;

 protected:
  void ExitClick() override { Button1Click(); }
};

extern TRenm* Renm;

}  // namespace corvane::ftp_forms
