#include "ftp/forms/local_dir_form.h"

#include "ftp/file_management.h"
#include "ftp/hand_over.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/qtcore/decode.h"

namespace corvane {

TCrDir* CrDir = nullptr;

TCrDir::TCrDir() : TMakeFolderDialog("Create Directory", false) {}

void TCrDir::FormActivate() {
  Prepare("Create Directory from " +
          ReadablePath(
              handover::Read(paths::kCreateDat, handover::kNameLimit).value_or(std::string())));
}

void TCrDir::Button1Click() {
  auto name = TypedName("No New Directory Name Entered Error.  ");
  if (!name) return;
  const std::string folder =
      handover::Read(paths::kCreateDat, handover::kFolderLimit).value_or(std::string());
  auto path = files::LocalPath(folder, *name, files::kLocalPathLimit);
  if (!path) {
    // Cut to the limit, the path would name another folder than the one asked for.
    ui::MessageBox(files::PathTooLongText(folder, *name, files::kLocalPathLimit),
                   files::kPathTooLongCaption, ui::MB_OK);
    return;
  }
  // Not reported when it fails: the window's folder list shows what is there. The folder is
  // the user's, not the program's: the umask decides who may read it.
  drive::MakeFolder(*path, drive::NewFileMode::Usual);
  drive::RemoveFile(paths::kCreateDat);
  Close();
}

void TCrDir::Button2Click() {
  drive::RemoveFile(paths::kCreateDat);
  Close();
}

}  // namespace corvane
