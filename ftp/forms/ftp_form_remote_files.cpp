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

namespace corvane::ftp_forms {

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
  if (!CheckSelected(names, ftp::kNothingToDelete)) return;
  const int calls = ftp::ConfirmEach(
      names,
      [](const std::string& name) {
        return ftp::RemoteDeleteQuestion(ftp::ReadableRemoteText(name));
      },
      [&](const std::string& name) {
        NMFTP1.Delete(name);
        return true;
      });
  ReloadRemote(ftp::ReloadAfter(ftp::RemoteOperation::Delete, calls));
}

void TFTPCon::Button8Click() {
  // No connection gate: Disconnect empties the lists, so the selection gate answers then.
  const auto names = ListBox2->SelectedNames();
  if (!CheckSelected(names, ftp::kNothingToRename)) return;
  int calls = 0;
  for (const std::string& name : names) {
    if (!HandOver(drive::kRenDat, name)) continue;
    Renm->ShowModal();
    auto answer = ftp::Read(drive::kRenDat, ftp::kNameLimit);
    if (!answer) continue;  // left with Exit
    NMFTP1.Rename(name, *answer);
    ++calls;
  }
  ReloadRemote(ftp::ReloadAfter(ftp::RemoteOperation::Rename, calls));
}

void TFTPCon::Button9Click() {
  if (!CheckConnected()) return;
  // An answer left over from an earlier run would be taken for this one's.
  drive::RemoveFile(drive::kRemoteCrt);
  RCrDir->ShowModal();
  auto name = ftp::Take(drive::kRemoteCrt, ftp::kNameLimit);
  if (!name) return;  // left with Exit
  NMFTP1.MakeDirectory(*name);
  ReloadRemote(ftp::ReloadAfter(ftp::RemoteOperation::MakeDir, 1));
}

void TFTPCon::Button10Click() {
  if (!CheckConnected()) return;
  const auto folders = ListBox1->SelectedNames();
  if (!CheckSelected(folders, ftp::kNothingToDelete)) return;
  const int calls = ftp::ConfirmEach(
      folders,
      [](const std::string& name) {
        return ftp::RemoteDeleteDirQuestion(ftp::ReadableRemoteText(name));
      },
      [&](const std::string& name) {
        NMFTP1.RemoveDir(name);
        return true;
      });
  ReloadRemote(ftp::ReloadAfter(ftp::RemoteOperation::DeleteDir, calls));
}

void TFTPCon::Button6Click() {
  if (!CheckConnected()) return;
  const auto names = ListBox2->SelectedNames();
  if (!CheckSelected(names, ftp::kNothingToEdit)) return;
  ftp::ConfirmEach(
      names,
      [](const std::string& name) {
        return ftp::RemoteEditQuestion(ftp::ReadableRemoteText(name));
      },
      [&](const std::string& name) { return EditRemoteFile(name); });
  ListBox2->ClearSelection();
}

bool TFTPCon::EditRemoteFile(const std::string& name) {
  // A refused name is told and skipped; the run goes on with the next file.
  if (RefuseRemoteName(name)) return true;
  const std::string copy = ftp::RemoteEditCopyPath(name);
  if (!ftp::FitsLimit(copy, ftp::kEditPathLimit)) {
    TellWithArrow(ftp::PathTooLongText(copy, "", ftp::kEditPathLimit), ftp::kPathTooLongCaption);
    return true;
  }
  // An edit that could not be sent before stays where it is kept; the user is reminded of it
  // before the server's copy, which does not hold it, opens.
  if (const auto kept = ftp::KeptUnsentEdits(name); !kept.empty())
    TellWithArrow(ftp::KeptUnsentEditsText(name, kept), ftp::kKeptUnsentEditsCaption);
  if (!drive::IsFolder(drive::kTmpFolder)) drive::MakeFolder(drive::kTmpFolder);
  if (!HandOver(drive::kEditDat, copy)) return true;
  RemoveOnExit editDat(drive::kEditDat);  // also when a transfer fails
  drive::RemoveFile(drive::kEditDone);    // a mark left over is no answer to this edit

  const std::string shown = ftp::ReadableRemoteText(name);
  try {
    // The component replaces the local copy only once the whole file has arrived.
    TransferBatch download(*this, nullptr);
    ShowStep(Label5, 3, "Getting " + shown);
    ShowGaugeAtZero();
    NMFTP1.Mode(ftpclient::MODE_IMAGE);
    NMFTP1.Download(name, copy);
    download.Finish();
  } catch (const std::exception& failure) {
    // A failed call ends the run; told here, over a window already at rest.
    forms::Application.ShowException(failure);
    return false;
  }
  editor_forms::EditFile->ShowModal();
  if (ftp::TakeMark(drive::kEditDone)) {
    try {
      TransferBatch upload(*this, nullptr);
      ShowStep(Label5, 3, "Replacing...");
      ShowGaugeAtZero();
      NMFTP1.Mode(ftpclient::MODE_IMAGE);
      NMFTP1.Upload(copy, name);
      upload.Finish();
    } catch (const std::exception& failure) {
      // The edit exists nowhere else: it is moved where the next download of this file
      // cannot replace it, and the user is told where.
      const std::string kept = ftp::KeepUnsentEdit(copy, name);
      TellWithArrow(ftp::UnsentEditText(failure.what(), name, kept), ftp::kUnsentEditCaption);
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

void TFTPCon::ReloadRemote(ftp::RemoteReload how) {
  if (how == ftp::RemoteReload::None) return;
  core::HourGlass hourGlass;
  forms::ShowStatus(Label5, "Reloading List...");
  ListRemoteFolder();
  const bool full = how == ftp::RemoteReload::Full;
  if (full) {
    ClearRemoteLists();
  } else {
    ListBox2->Clear();
  }
  ParseListingLines(full);
  Label5->setText("");
  SkipEmptyFileNames();
}

}  // namespace corvane::ftp_forms
