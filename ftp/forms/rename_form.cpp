#include "ftp/forms/rename_form.h"

#include "ftp/hand_over.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/qtcore/decode.h"

namespace corvane {

TRenm* Renm = nullptr;

TRenm::TRenm() : THandOverDialog("Rename", "Enter New FileName", false) {
  Button2 = MakeButtons("&Rename", "E&xit", Button1);
  connect(Button2, &QPushButton::clicked, this, forms::Guard([this] { Button2Click(); }));
  connect(Button1, &QPushButton::clicked, this, forms::Guard([this] { Button1Click(); }));
}

void TRenm::FormActivate() {
  const std::string current =
      handover::Read(paths::kRenDat, handover::kNameLimit).value_or(std::string());
  // A name, remote or local, may be in another encoding than ours: shown readably.
  Prepare("Rename " + ReadablePath(current));
}

void TRenm::Button2Click() {
  auto name = TypedName("No New File Name Entered Error.  ");
  if (!name) return;
  if (!handover::Write(paths::kRenDat, *name)) {
    // ren.dat still names the file itself: taken as the answer, it would rename the file to
    // its own name; without it the window takes the rename as abandoned.
    drive::RemoveFile(paths::kRenDat);
    ui::MessageBox("The new name could not be written to " + std::string(paths::kRenDat) +
                       ".  The file has not been renamed.",
                   "Rename Failed", ui::MB_OK);
  }
  Close();
}

void TRenm::Button1Click() {
  drive::RemoveFile(paths::kRenDat);
  Close();
}

}  // namespace corvane
