// The FTP window's Dir Stats: the last listing of the remote folder as a report in the
// statistics viewer. No new listing is asked for; the report describes the folder as the last
// listing found it.
#include <string>

#include "ftp/dir_stats.h"
#include "ftp/forms/ftp_form.h"
#include "ftp/forms/stats_form.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"

namespace corvane::ftp_forms {

namespace {

// A file of the report that could not be written: said, so that an empty or missing report
// is never shown as the folder's.
bool Written(std::string_view winPath, const std::string& text) {
  int error = 0;
  return drive::WriteWholeFile(winPath, text, &error) ||
         core::TellFileNotWritten(winPath, drive::SystemReasonText(error));
}

}  // namespace

void TFTPCon::Button17Click() {
  if (!CheckConnected()) return;
  if (!Written(drive::kCurrentSt, ftp::RawLines(Memo1))) return;
  {
    core::HourGlass hourGlass;
    if (!Written(drive::kStatsDat, ftp::Report(Memo1))) return;
  }
  Stats->ShowModal();
  // The report is handed over for this showing only.
  drive::RemoveFile(drive::kStatsDat);
}

}  // namespace corvane::ftp_forms
