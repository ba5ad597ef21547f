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

namespace corvane::ftp_forms {

bool TFTPCon::CheckSelected(const std::vector<std::string>& selected, std::string_view none) {
  if (!selected.empty()) return true;
  core::MessageBox(none, ftp::kNoSelectionCaption, core::MB_OK);
  return false;
}

std::optional<std::string> TFTPCon::LocalFileOrRefuse(const std::string& name,
                                                      ftp::PathLimit limit) {
  const std::string& folder = DirectoryListBox1->Directory();
  auto path = ftp::LocalPath(folder, name, limit);
  if (!path) TellWithArrow(ftp::PathTooLongText(folder, name, limit), ftp::kPathTooLongCaption);
  return path;
}

bool TFTPCon::HandOver(std::string_view winPath, std::string_view text) {
  if (ftp::Write(winPath, text)) return true;
  TellWithArrow(std::string(winPath) + " could not be written.  Nothing has been done.",
                "File Error");
  return false;
}

void TFTPCon::Button13Click() {
  const auto names = FileListBox1->SelectedNames();
  if (!CheckSelected(names, ftp::kNothingToDelete)) return;
  const std::string folder = DirectoryListBox1->Directory();
  const int deleted = ftp::ConfirmEach(
      names,
      [&](const std::string& name) {
        return ftp::LocalDeleteQuestion(qtcore::ReadablePath(drive::JoinWin(folder, name)));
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
  if (!CheckSelected(names, ftp::kNothingToRename)) return;
  for (const std::string& name : names) {
    auto path = LocalFileOrRefuse(name);
    if (!path || !HandOver(drive::kRenDat, *path)) continue;
    Renm->ShowModal();
    auto answer = ftp::Read(drive::kRenDat, ftp::kNameLimit);
    if (!answer) continue;  // left with Exit
    // ren.dat stays, holding the answer; the next rename replaces it.
    if (auto target = LocalFileOrRefuse(*answer)) ftp::RenameLocalFile(*path, *target);
  }
  FileListBox1->Update();
}

void TFTPCon::Button15Click() {
  const std::string& folder = DirectoryListBox1->Directory();
  // The dialog reads the folder back up to its limit: a longer one would be cut into the
  // path of another folder.
  if (!ftp::FitsLimit(folder, ftp::kFolderPathLimit)) {
    TellWithArrow(ftp::PathTooLongText(folder, "", ftp::kFolderPathLimit),
                  ftp::kPathTooLongCaption);
    return;
  }
  if (!HandOver(drive::kCreateDat, folder)) return;
  CrDir->ShowModal();
  DirectoryListBox1->Rescan();
}

void TFTPCon::Button16Click() {
  const auto names = FileListBox1->SelectedNames();
  if (!CheckSelected(names, ftp::kNothingToEdit)) return;
  for (const std::string& name : names) {
    // The editor reads edit.dat up to its limit: a longer path would be cut into another's.
    auto path = LocalFileOrRefuse(name, ftp::kEditPathLimit);
    if (!path || !HandOver(drive::kEditDat, *path)) continue;
    drive::RemoveFile(drive::kEditDone);  // a mark left over is no answer to this edit
    editor_forms::EditFile->ShowModal();
    drive::RemoveFile(drive::kEditDat);
    // A saved local file needs nothing more: the editor wrote it in place.
    ftp::TakeMark(drive::kEditDone);
  }
}

void TFTPCon::Button11Click() {
  FileListBox1->ClearSelection();
}

}  // namespace corvane::ftp_forms
