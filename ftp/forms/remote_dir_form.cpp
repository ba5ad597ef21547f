/*
 * Asks for a new remote folder name in a sizeable dialog. Create writes the name to remote.crt for
 * the FTP window to act on and tells the user when that write fails. Exit closes without writing.
 */
#include "ftp/forms/remote_dir_form.h"

#include "ftp/hand_over.h"
#include "platform/core/ui.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"

namespace corvane::ftp_forms {

TRCrDir* RCrDir = nullptr;

TRCrDir::TRCrDir() : TMakeFolderDialog("Create Directory on Remote", true) {}

void TRCrDir::FormActivate() {
  Prepare("Create Directory on Remote");
}

void TRCrDir::Button1Click() {
  auto name = TypedName("No New Directory Name Entered Error.  ");
  if (!name) return;
  if (!ftp::Write(drive::kRemoteCrt, *name))
    core::MessageBox("The folder name could not be written to " + std::string(drive::kRemoteCrt) +
                         ".  No folder will be made.",
                     "Make Dir Failed", core::MB_OK);
  // Closes whether or not the write succeeded.
  Close();
}

void TRCrDir::Button2Click() {
  Close();
}

}  // namespace corvane::ftp_forms
