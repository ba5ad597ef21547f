#include "ftp/transfer.h"

#include <cstdint>

#include "cipher/cipher_setup.h"
#include "cipher/file_crypt.h"
#include "cipher/wheel_engine.h"
#include "platform/core/text.h"
#include "platform/core/ui.h"
#include "platform/ftpclient/ftp_text.h"
#include "platform/ftpclient/nmftp.h"

namespace corvane::ftp {

namespace {

// An empty box keeps what the field held; a text holds at most the field's width less one.
void Take(std::string& field, std::string_view box, std::size_t width) {
  if (box.empty()) return;
  field = std::string(core::CutUtf8(box, width - 1));
}

}  // namespace

void FillCipherSettings(const SettingsPanel& panel) {
  auto& settings = cipher::CipherSettings;
  Take(settings.WheelSetName, panel.WheelSetName, kWheelSetNameWidth);
  Take(settings.SchemeNumber, panel.SchemeNumber, kSchemeNumberWidth);
  Take(settings.TextParameterNumber, panel.TextParameterNumber, kParameterNumberWidth);
  Take(settings.BinaryParameterNumber, panel.BinaryParameterNumber, kParameterNumberWidth);
  Take(settings.ShiftRatio, panel.ShiftRatio, kShiftRatioWidth);
  Take(settings.EncryptionMode, panel.EncryptionMode, kEncryptionModeWidth);
  settings.UseExpansion = panel.UseExpansion ? 1 : 0;
  const std::int32_t shift = cipher::DecimalValue(settings.ShiftRatio);
  cipher::TextEngine.Shift = shift;
  cipher::BinaryEngine.Shift = shift;
}

bool IsRefusedRemoteName(std::string_view name) {
  return ftpclient::HasControlCharacter(name) ||
         name.find_first_of("\\/") != std::string_view::npos ||
         name.find("..") != std::string_view::npos;
}

std::string RefusedRemoteNameText(std::string_view name) {
  return "The remote file name " + std::string(name) +
         " cannot be used as a local file name: it holds a back slash, a slash, two dots "
         "in a row or a control character.  This file has not been downloaded.";
}

bool BeginsWithSignature(std::string_view firstBytes) {
  return firstBytes.size() >= cipher::kCryptSignature.size() &&
         core::EqualNoCase(firstBytes.substr(0, cipher::kCryptSignature.size()),
                           cipher::kCryptSignature);
}

namespace {

using FileRoutine = cipher::CryptOutcome (*)(std::string_view);

// The setup of the chosen mode, loaded afresh for every file, then that mode's routine; each
// tells the user what became of it.
CryptResult SetUpAndRun(std::string_view path, FileRoutine textRoutine, FileRoutine binaryRoutine) {
  const bool textMode = cipher::IsTextMode(cipher::CipherSettings.EncryptionMode);
  if (!cipher::Tell(cipher::LoadSetupOfMode(textMode))) return CryptResult::SetupFailed;
  return cipher::Tell((textMode ? textRoutine : binaryRoutine)(path)) ? CryptResult::Done
                                                                      : CryptResult::FileFailed;
}

}  // namespace

CryptResult EncryptForUpload(std::string_view localPath) {
  return SetUpAndRun(localPath, &cipher::EncryptTextFile, &cipher::EncryptBinaryFile);
}

CryptResult DecryptDownload(std::string_view localPath) {
  return SetUpAndRun(localPath, &cipher::DecryptTextFile, &cipher::DecryptBinaryFile);
}

bool StopTransferToClose(ftpclient::TNMFTP& ftp, std::string_view question) {
  if (!ftp.Transferring()) return false;
  if (core::MessageBox(question, kStopTransferCaption, core::MB_YESNO) != core::IDYES) return false;
  // The box runs inside the call, which cannot return meanwhile: even bytes that all arrived
  // while the user read the question are kept out, as the answer asked.
  ftp.Stop();
  return true;
}

}  // namespace corvane::ftp
