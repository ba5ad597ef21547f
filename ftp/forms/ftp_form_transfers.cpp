// The FTP window's transfers: encrypted upload, decrypting download, the plain pair, and the
// settings panel's Kill System and Restore System buttons.
#include <algorithm>

#include "ftp/crypt_transfer.h"
#include "ftp/forms/ftp_form.h"
#include "ftp/forms/ftp_form_shared.h"
#include "ftp/remote_names.h"
#include "platform/core/text.h"
#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/forms/combo_boxes.h"
#include "platform/qtcore/decode.h"
#include "system/forms/open_restore.h"
#include "system/kill_system.h"
#include "system/records/system_present.h"

namespace corvane::ftp_forms {

// Shows the message with the arrow cursor, then puts back whichever cursor was showing before. A
// message raised inside a batch therefore returns to the batch's hourglass afterwards.
void TellWithArrow(const std::string& text, std::string_view caption) {
  const core::Cursor shown = core::CurrentCursor();
  core::SetCursor(core::Cursor::Default);
  core::MessageBox(text, caption, core::MB_OK);
  core::SetCursor(shown);
}

// Runs at every way out of a batch, including a thrown transfer error. The timer is stopped first
// so that no later tick writes the blink back into a line that was just cleared. The line cleared
// is the one the blink state names, local or remote. The selection is cleared only after a
// finished batch that still has clearSelection_ set and was given a source list.
TransferBatch::~TransferBatch() {
  window_.Timer1->SetEnabled(false);
  // A step that failed is over: its line no longer claims it runs (the error tells what
  // happened).
  if (!ended_) (window_.StatusBlink.BlinksLocalLine() ? window_.Label4 : window_.Label5)->clear();
  window_.CGauge1->hide();
  if (ended_ && clearSelection_ && source_) source_->clearSelection();
}

// The checks run in a fixed order: system files (only when cryptWord is given), the connection, a
// non-empty selection, and then, for an encrypted batch of two or more files, a Yes/No/Cancel
// question in which both No and Cancel abandon. A null cryptWord marks a plain transfer and skips
// the first and last checks.
std::optional<std::vector<std::string>> TFTPCon::PassTransferGates(std::vector<std::string> names,
                                                                   const char* cryptWord) {
  if (cryptWord && !records::IsSystemPresent()) {
    core::MessageBox(
        "There are currently no System Files available in order to transmit Encrypted.  "
        "Please Create or Restore the System Files before continuing.",
        "No System", core::MB_OK);
    return std::nullopt;
  }
  if (!CheckConnected()) return std::nullopt;
  if (names.empty()) {
    core::MessageBox("There are no Files selected for transmission.", "No Files Selected",
                     core::MB_OK);
    return std::nullopt;
  }
  if (cryptWord && names.size() > 1) {
    const std::string question =
        std::string("WARNING: All files selected will be ") + cryptWord +
        " with the current settings and encryption mode specified.  If you want to process "
        "each file with different settings, you should process them seperately.  Do you wish "
        "to Continue with the cryptive transfer?";
    if (core::MessageBox(question, "Are you Sure?", core::MB_YESNOCANCEL) != core::IDYES)
      return std::nullopt;
  }
  return names;
}

ftp::SettingsPanel TFTPCon::SettingsPanelTexts() const {
  // Reads each box's edit text. The boxes are editable, so this may be anything typed, not only a
  // listed item.
  ftp::SettingsPanel panel;
  panel.WheelSetName = forms::BoxText(ComboBox1);
  panel.SchemeNumber = forms::BoxText(ComboBox2);
  panel.TextParameterNumber = forms::BoxText(ComboBox3);
  panel.BinaryParameterNumber = forms::BoxText(ComboBox4);
  panel.ShiftRatio = forms::BoxText(ComboBox5);
  panel.EncryptionMode = forms::BoxText(ComboBox6);
  panel.UseExpansion = CheckBox1->isChecked();
  return panel;
}

// Callers pair direction 2 with Label4 and 3 with Label5. The timer and the batch's end pick the
// line from the blink state, so the pair must agree.
void TFTPCon::ShowStep(QLabel* line, int direction, const std::string& text) {
  forms::ShowStatus(line, text);
  StatusBlink.Restart(direction);
  Timer1->SetEnabled(true);
}

void TFTPCon::ShowGaugeAtZero() {
  // Set to zero before it is shown, so the gauge does not show the previous file's last
  // percentage.
  CGauge1->SetProgress(0);
  CGauge1->show();
}

std::string TFTPCon::LocalPath(const std::string& name) const {
  return drive::JoinWin(DirectoryListBox1->Directory(), name);
}

void TFTPCon::UploadAs(const std::string& localPath, const std::string& name) {
  NMFTP1.Mode(ftpclient::MODE_IMAGE);
  NMFTP1.Upload(localPath, name);
  ListUploaded(name);
}

// Compares without regard to case: uploading report.txt when REPORT.TXT is already listed adds no
// second entry.
void TFTPCon::ListUploaded(const std::string& name) {
  const auto listed = ListBox2->Names();
  if (std::none_of(listed.begin(), listed.end(),
                   [&](const std::string& entry) { return core::EqualNoCase(entry, name); }))
    ListBox2->AddName(name);
}

// tap may be null, as in the plain download. Each call switches the client to binary image mode
// first.
void TFTPCon::DownloadTo(const std::string& name, const std::string& localPath,
                         ftpclient::DownloadTap* tap) {
  NMFTP1.Mode(ftpclient::MODE_IMAGE);
  NMFTP1.Download(name, localPath, tap);
  // Refreshed so the downloaded file shows in the local list.
  FileListBox1->Update();
}

// Returns true after telling the user, and the caller then skips the name. The message shows the
// name in readable form.
bool TFTPCon::RefuseRemoteName(const std::string& name) {
  if (!ftp::IsRefusedRemoteName(name)) return false;
  TellWithArrow(ftp::RefusedRemoteNameText(ftp::ReadableRemoteText(name)),
                ftp::kRefusedRemoteNameCaption);
  return true;
}

void TFTPCon::SpeedButton2Click() {
  auto names = PassTransferGates(FileListBox1->SelectedNames(), "encrypted");
  if (!names) return;
  // The cipher settings are filled once for the whole batch, which is why a batch of several files
  // is confirmed in the gates.
  ftp::FillCipherSettings(SettingsPanelTexts());
  TransferBatch batch(*this, FileListBox1);
  for (const std::string& name : *names) {
    ShowStep(Label4, 2, "Encrypting " + ftp::ReadableRemoteText(name));
    ShowGaugeAtZero();
    // The file is encrypted while it is sent; crypt.dat is made beside the upload.
    ftp::EncryptingUpload upload(LocalPath(name));
    const ftp::CryptResult result = upload.Prepare();
    if (result != ftp::CryptResult::Done) {
      Label4->setText("");
      // A setup failure ends the batch and keeps the selection; any other failure skips only this
      // file.
      if (result == ftp::CryptResult::SetupFailed) return batch.EndAfterSetupFailure();
      continue;  // the file routine told the user; crypt.dat holds nothing of this file
    }
    ShowStep(Label4, 2, "Sending " + ftp::ReadableRemoteText(name));
    NMFTP1.Mode(ftpclient::MODE_IMAGE);
    try {
      NMFTP1.Upload(upload.Source(), upload.Size(), name);
    } catch (const ftpclient::TransferStopped&) {
      upload.Abandon();  // the user wants out: the rest of the file need not be encrypted
      // Rethrown so the stop reaches the caller; the batch's destructor still tidies the window on
      // the way out.
      throw;
    }
    // Called only after the upload has returned; the name then joins the remote list.
    upload.Finish();
    ListUploaded(name);
    Label4->setText("");
  }
  batch.Finish();
}

void TFTPCon::SpeedButton4Click() {
  auto names = PassTransferGates(ListBox2->SelectedNames(), "decrypted");
  if (!names) return;
  ftp::FillCipherSettings(SettingsPanelTexts());
  TransferBatch batch(*this, ListBox2);
  for (const std::string& name : *names) {
    if (RefuseRemoteName(name)) continue;
    const std::string local = LocalPath(name);
    ShowStep(Label5, 3, "Getting " + ftp::ReadableRemoteText(name));
    ShowGaugeAtZero();
    // The bytes are decrypted as they arrive: the download's file holds only the decryption.
    ftp::DecryptingDownload decryption(local);
    DownloadTo(name, local, &decryption);
    forms::ShowStatus(Label5, "Decrypting");
    // A failed decryption leaves the file that stood there before; a plain file stays as
    // downloaded, silently.
    if (decryption.Finish() == ftp::CryptResult::SetupFailed) {
      Label5->setText("");
      return batch.EndAfterSetupFailure();
    }
    Label5->setText("");
  }
  batch.Finish();
}

void TFTPCon::SpeedButton1Click() {
  auto names = PassTransferGates(FileListBox1->SelectedNames(), nullptr);
  if (!names) return;
  TransferBatch batch(*this, FileListBox1);
  for (const std::string& name : *names) {
    ShowStep(Label4, 2, "Sending " + ftp::ReadableRemoteText(name));
    ShowGaugeAtZero();
    UploadAs(LocalPath(name), name);
    Label4->setText("");
  }
  batch.Finish();
}

void TFTPCon::SpeedButton3Click() {
  auto names = PassTransferGates(ListBox2->SelectedNames(), nullptr);
  if (!names) return;
  TransferBatch batch(*this, ListBox2);
  for (const std::string& name : *names) {
    if (RefuseRemoteName(name)) continue;
    ShowStep(Label5, 3, "Getting " + ftp::ReadableRemoteText(name));
    ShowGaugeAtZero();
    DownloadTo(name, LocalPath(name));
    Label5->setText("");
  }
  batch.Finish();
}

void TFTPCon::CloseDuringCall() {
  // The window closes only when the transfer was stopped; otherwise the call goes on.
  if (ftp::StopTransferToClose(NMFTP1, ftp::kStopToCloseWindowText)) CloseAfterCall();
}

void TFTPCon::Button3Click() {
  system::KillSystemFiles(/*appendLogRecord=*/false);
}

void TFTPCon::Button4Click() {
  // When Restore System closes, this window's activation reloads the key-component lists.
  system_forms::OpenRestoreSystem();
}

}  // namespace corvane::ftp_forms
