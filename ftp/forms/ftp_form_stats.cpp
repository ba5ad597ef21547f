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

namespace corvane {

namespace {

// A file of the report that could not be written: said, so that an empty or missing report
// is never shown as the folder's.
bool Written(std::string_view winPath, const std::string& text) {
  int error = 0;
  return drive::WriteWholeFile(winPath, text, &error) ||
         ui::TellFileNotWritten(winPath, drive::SystemReasonText(error));
}

}  // namespace

void TFTPCon::Button17Click() {
  if (!CheckConnected()) return;
  if (!Written(paths::kCurrentSt, dirstats::RawLines(Memo1))) return;
  {
    ui::HourGlass hourGlass;
    if (!Written(paths::kStatsDat, dirstats::Report(Memo1))) return;
  }
  Stats->ShowModal();
  // The report is handed over for this showing only.
  drive::RemoveFile(paths::kStatsDat);
}

}  // namespace corvane
