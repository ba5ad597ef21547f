#include "ftp/forms/rename_form.h"

#include "ftp/hand_over.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/qtcore/decode.h"

namespace corvane::ftp_forms {

TRenm* Renm = nullptr;

TRenm::TRenm() : THandOverDialog("Rename", "Enter New FileName", false) {
  Button2 = MakeButtons("&Rename", "E&xit", Button1);
  connect(Button2, &QPushButton::clicked, this, forms::Guard([this] { Button2Click(); }));
  connect(Button1, &QPushButton::clicked, this, forms::Guard([this] { Button1Click(); }));
}

void TRenm::FormActivate() {
  const std::string current = ftp::Read(drive::kRenDat, ftp::kNameLimit).value_or(std::string());
  // A name, remote or local, may be in another encoding than ours: shown readably.
  Prepare("Rename " + qtcore::ReadablePath(current));
}

void TRenm::Button2Click() {
  auto name = TypedName("No New File Name Entered Error.  ");
  if (!name) return;
  if (!ftp::Write(drive::kRenDat, *name)) {
    // ren.dat still names the file itself: taken as the answer, it would rename the file to
    // its own name; without it the window takes the rename as abandoned.
    drive::RemoveFile(drive::kRenDat);
    core::MessageBox("The new name could not be written to " + std::string(drive::kRenDat) +
                         ".  The file has not been renamed.",
                     "Rename Failed", core::MB_OK);
  }
  Close();
}

void TRenm::Button1Click() {
  drive::RemoveFile(drive::kRenDat);
  Close();
}

}  // namespace corvane::ftp_forms
