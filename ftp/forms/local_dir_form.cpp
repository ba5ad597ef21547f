#include "ftp/forms/local_dir_form.h"

#include "ftp/file_management.h"
#include "ftp/hand_over.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/qtcore/decode.h"

namespace corvane::ftp_forms {

TCrDir* CrDir = nullptr;

TCrDir::TCrDir() : TMakeFolderDialog("Create Directory", false) {}

void TCrDir::FormActivate() {
  Prepare(
      "Create Directory from " +
      qtcore::ReadablePath(ftp::Read(drive::kCreateDat, ftp::kNameLimit).value_or(std::string())));
}

void TCrDir::Button1Click() {
  auto name = TypedName("No New Directory Name Entered Error.  ");
  if (!name) return;
  const std::string folder =
      ftp::Read(drive::kCreateDat, ftp::kFolderLimit).value_or(std::string());
  auto path = ftp::LocalPath(folder, *name, ftp::kLocalPathLimit);
  if (!path) {
    // Cut to the limit, the path would name another folder than the one asked for.
    core::MessageBox(ftp::PathTooLongText(folder, *name, ftp::kLocalPathLimit),
                     ftp::kPathTooLongCaption, core::MB_OK);
    return;
  }
  // Not reported when it fails: the window's folder list shows what is there. The folder is
  // the user's, not the program's: the umask decides who may read it.
  drive::MakeFolder(*path, drive::NewFileMode::Usual);
  drive::RemoveFile(drive::kCreateDat);
  Close();
}

void TCrDir::Button2Click() {
  drive::RemoveFile(drive::kCreateDat);
  Close();
}

}  // namespace corvane::ftp_forms
