// The FTP window's remote file management: delete, rename and edit the selected remote files,
// make and delete remote folders, clear the selections, and the reloads that follow.
#include "editor/forms/edit_form.h"
#include "ftp/file_management.h"
#include "ftp/forms/ftp_form.h"
#include "ftp/forms/ftp_form_shared.h"
#include "ftp/forms/remote_dir_form.h"
#include "ftp/forms/rename_form.h"
#include "ftp/hand_over.h"
#include "ftp/remote_names.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"

namespace corvane {

namespace {

// Removes a hand-over file on every way out of the step that wrote it.
class RemoveOnExit {
 public:
  explicit RemoveOnExit(std::string_view winPath) : path_(winPath) {}
  ~RemoveOnExit() { drive::RemoveFile(path_); }
  RemoveOnExit(const RemoveOnExit&) = delete;
  RemoveOnExit& operator=(const RemoveOnExit&) = delete;

 private:
  std::string_view path_;
};

}  // namespace

void TFTPCon::Button7Click() {
  if (!CheckConnected()) return;
  const auto names = ListBox2->SelectedNames();
  if (!CheckSelected(names, files::kNothingToDelete)) return;
  const int calls = files::ConfirmEach(
      names,
      [](const std::string& name) { return files::RemoteDeleteQuestion(ReadableRemoteText(name)); },
      [&](const std::string& name) {
        NMFTP1.Delete(name);
        return true;
      });
  ReloadRemote(files::ReloadAfter(files::RemoteOperation::Delete, calls));
}

void TFTPCon::Button8Click() {
  // No connection gate: Disconnect empties the lists, so the selection gate answers then.
  const auto names = ListBox2->SelectedNames();
  if (!CheckSelected(names, files::kNothingToRename)) return;
  int calls = 0;
  for (const std::string& name : names) {
    if (!HandOver(paths::kRenDat, name)) continue;
    Renm->ShowModal();
    auto answer = handover::Read(paths::kRenDat, handover::kNameLimit);
    if (!answer) continue;  // left with Exit
    NMFTP1.Rename(name, *answer);
    ++calls;
  }
  ReloadRemote(files::ReloadAfter(files::RemoteOperation::Rename, calls));
}

void TFTPCon::Button9Click() {
  if (!CheckConnected()) return;
  // An answer left over from an earlier run would be taken for this one's.
  drive::RemoveFile(paths::kRemoteCrt);
  RCrDir->ShowModal();
  auto name = handover::Take(paths::kRemoteCrt, handover::kNameLimit);
  if (!name) return;  // left with Exit
  NMFTP1.MakeDirectory(*name);
  ReloadRemote(files::ReloadAfter(files::RemoteOperation::MakeDir, 1));
}

void TFTPCon::Button10Click() {
  if (!CheckConnected()) return;
  const auto folders = ListBox1->SelectedNames();
  if (!CheckSelected(folders, files::kNothingToDelete)) return;
  const int calls = files::ConfirmEach(
      folders,
      [](const std::string& name) {
        return files::RemoteDeleteDirQuestion(ReadableRemoteText(name));
      },
      [&](const std::string& name) {
        NMFTP1.RemoveDir(name);
        return true;
      });
  ReloadRemote(files::ReloadAfter(files::RemoteOperation::DeleteDir, calls));
}

void TFTPCon::Button6Click() {
  if (!CheckConnected()) return;
  const auto names = ListBox2->SelectedNames();
  if (!CheckSelected(names, files::kNothingToEdit)) return;
  files::ConfirmEach(
      names,
      [](const std::string& name) { return files::RemoteEditQuestion(ReadableRemoteText(name)); },
      [&](const std::string& name) { return EditRemoteFile(name); });
  ListBox2->ClearSelection();
}

bool TFTPCon::EditRemoteFile(const std::string& name) {
  // A refused name is told and skipped; the run goes on with the next file.
  if (RefuseRemoteName(name)) return true;
  const std::string copy = files::RemoteEditCopyPath(name);
  if (!files::FitsLimit(copy, files::kEditPathLimit)) {
    TellWithArrow(files::PathTooLongText(copy, "", files::kEditPathLimit),
                  files::kPathTooLongCaption);
    return true;
  }
  // An edit that could not be sent before stays where it is kept; the user is reminded of it
  // before the server's copy, which does not hold it, opens.
  if (const auto kept = files::KeptUnsentEdits(name); !kept.empty())
    TellWithArrow(files::KeptUnsentEditsText(name, kept), files::kKeptUnsentEditsCaption);
  if (!drive::IsFolder(paths::kTmpFolder)) drive::MakeFolder(paths::kTmpFolder);
  if (!HandOver(paths::kEditDat, copy)) return true;
  RemoveOnExit editDat(paths::kEditDat);  // also when a transfer fails
  drive::RemoveFile(paths::kEditDone);    // a mark left over is no answer to this edit

  const std::string shown = ReadableRemoteText(name);
  try {
    // The component replaces the local copy only once the whole file has arrived.
    TransferBatch download(*this, nullptr);
    ShowStep(Label5, 3, "Getting " + shown);
    ShowGaugeAtZero();
    NMFTP1.Mode(ftp::MODE_IMAGE);
    NMFTP1.Download(name, copy);
    download.Finish();
  } catch (const std::exception& failure) {
    // A failed call ends the run; told here, over a window already at rest.
    forms::Application.ShowException(failure);
    return false;
  }
  EditFile->ShowModal();
  if (handover::TakeMark(paths::kEditDone)) {
    try {
      TransferBatch upload(*this, nullptr);
      ShowStep(Label5, 3, "Replacing...");
      ShowGaugeAtZero();
      NMFTP1.Mode(ftp::MODE_IMAGE);
      NMFTP1.Upload(copy, name);
      upload.Finish();
    } catch (const std::exception& failure) {
      // The edit exists nowhere else: it is moved where the next download of this file
      // cannot replace it, and the user is told where.
      const std::string kept = files::KeepUnsentEdit(copy, name);
      TellWithArrow(files::UnsentEditText(failure.what(), name, kept), files::kUnsentEditCaption);
      return false;
    }
  }
  forms::ShowStatus(Label5, "");
  return true;
}

void TFTPCon::Button12Click() {
  ListBox1->ClearSelection();
  ListBox2->ClearSelection();
}

void TFTPCon::ReloadRemote(files::RemoteReload how) {
  if (how == files::RemoteReload::None) return;
  ui::HourGlass hourGlass;
  forms::ShowStatus(Label5, "Reloading List...");
  ListRemoteFolder();
  const bool full = how == files::RemoteReload::Full;
  if (full) {
    ClearRemoteLists();
  } else {
    ListBox2->Clear();
  }
  ParseListingLines(full);
  Label5->setText("");
  SkipEmptyFileNames();
}

}  // namespace corvane
