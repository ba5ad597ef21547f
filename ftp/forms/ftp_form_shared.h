// What the FTP window's handler files share: the address labels' idle text, a message shown
// in the middle of a batch, and the batch itself, which puts the window at rest at every way
// out.
#pragma once

#include <QAbstractItemView>

#include <string>
#include <string_view>

#include "ftp/forms/ftp_form.h"
#include "platform/core/ui.h"

namespace corvane::ftp_forms {

inline constexpr const char* kNotConnected = "<Not Connected>";

// A message shown with the arrow, then the cursor as it was (a batch's hourglass) again.
void TellWithArrow(const std::string& text, std::string_view caption);

// One press of a button that moves files, past its gates: the hourglass, and at every way
// out the blink stopped and the gauge hidden before the cursor returns, so that an error of
// the component is shown over a window that no longer claims to be transferring. A batch
// that runs to its end also clears the source list's selection; one that fails keeps it and
// clears the line of the step it stopped at.
class TransferBatch {
 public:
  // `source` is the list whose selection a finished batch clears; none for a single step.
  TransferBatch(TFTPCon& window, QAbstractItemView* source) : window_(window), source_(source) {}
  ~TransferBatch();
  TransferBatch(const TransferBatch&) = delete;
  TransferBatch& operator=(const TransferBatch&) = delete;

  // Every file was handled.
  void Finish() { ended_ = true; }
  // The cipher setup failed: it fails alike for every file, so the batch ends here and keeps
  // the selection for a second try with other key components.
  void EndAfterSetupFailure() {
    ended_ = true;
    clearSelection_ = false;
  }

 private:
  core::HourGlass hourGlass_;  // declared first, so the default cursor comes back last
  TFTPCon& window_;
  QAbstractItemView* source_;
  bool ended_ = false;
  bool clearSelection_ = true;
};

}  // namespace corvane::ftp_forms
