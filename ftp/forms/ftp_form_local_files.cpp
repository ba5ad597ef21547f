// The FTP window's local file management: delete, rename and edit the selected files of the
// current local folder, make a folder in it, and clear the selection.
#include "editor/forms/edit_form.h"
#include "ftp/file_management.h"
#include "ftp/forms/ftp_form.h"
#include "ftp/forms/ftp_form_shared.h"
#include "ftp/forms/local_dir_form.h"
#include "ftp/forms/rename_form.h"
#include "ftp/hand_over.h"
#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/qtcore/decode.h"

namespace corvane {

bool TFTPCon::CheckSelected(const std::vector<std::string>& selected, std::string_view none) {
  if (!selected.empty()) return true;
  ui::MessageBox(none, files::kNoSelectionCaption, ui::MB_OK);
  return false;
}

std::optional<std::string> TFTPCon::LocalFileOrRefuse(const std::string& name,
                                                      files::PathLimit limit) {
  const std::string& folder = DirectoryListBox1->Directory();
  auto path = files::LocalPath(folder, name, limit);
  if (!path) TellWithArrow(files::PathTooLongText(folder, name, limit), files::kPathTooLongCaption);
  return path;
}

bool TFTPCon::HandOver(std::string_view winPath, std::string_view text) {
  if (handover::Write(winPath, text)) return true;
  TellWithArrow(std::string(winPath) + " could not be written.  Nothing has been done.",
                "File Error");
  return false;
}

void TFTPCon::Button13Click() {
  const auto names = FileListBox1->SelectedNames();
  if (!CheckSelected(names, files::kNothingToDelete)) return;
  const std::string folder = DirectoryListBox1->Directory();
  const int deleted = files::ConfirmEach(
      names,
      [&](const std::string& name) {
        return files::LocalDeleteQuestion(ReadablePath(drive::JoinWin(folder, name)));
      },
      [&](const std::string& name) {
        // Not reported when it fails: the refreshed list shows what is left.
        if (auto path = LocalFileOrRefuse(name)) drive::RemoveFile(*path);
        return true;
      });
  if (deleted > 0) FileListBox1->Update();
}

void TFTPCon::Button14Click() {
  const auto names = FileListBox1->SelectedNames();
  if (!CheckSelected(names, files::kNothingToRename)) return;
  for (const std::string& name : names) {
    auto path = LocalFileOrRefuse(name);
    if (!path || !HandOver(paths::kRenDat, *path)) continue;
    Renm->ShowModal();
    auto answer = handover::Read(paths::kRenDat, handover::kNameLimit);
    if (!answer) continue;  // left with Exit
    // ren.dat stays, holding the answer; the next rename replaces it.
    if (auto target = LocalFileOrRefuse(*answer)) files::RenameLocalFile(*path, *target);
  }
  FileListBox1->Update();
}

void TFTPCon::Button15Click() {
  const std::string& folder = DirectoryListBox1->Directory();
  // The dialog reads the folder back up to its limit: a longer one would be cut into the
  // path of another folder.
  if (!files::FitsLimit(folder, files::kFolderPathLimit)) {
    TellWithArrow(files::PathTooLongText(folder, "", files::kFolderPathLimit),
                  files::kPathTooLongCaption);
    return;
  }
  if (!HandOver(paths::kCreateDat, folder)) return;
  CrDir->ShowModal();
  DirectoryListBox1->Rescan();
}

void TFTPCon::Button16Click() {
  const auto names = FileListBox1->SelectedNames();
  if (!CheckSelected(names, files::kNothingToEdit)) return;
  for (const std::string& name : names) {
    // The editor reads edit.dat up to its limit: a longer path would be cut into another's.
    auto path = LocalFileOrRefuse(name, files::kEditPathLimit);
    if (!path || !HandOver(paths::kEditDat, *path)) continue;
    drive::RemoveFile(paths::kEditDone);  // a mark left over is no answer to this edit
    EditFile->ShowModal();
    drive::RemoveFile(paths::kEditDat);
    // A saved local file needs nothing more: the editor wrote it in place.
    handover::TakeMark(paths::kEditDone);
  }
}

void TFTPCon::Button11Click() {
  FileListBox1->ClearSelection();
}

}  // namespace corvane
