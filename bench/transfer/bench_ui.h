// The transfer benchmark's user interface: boxes go to standard error and are answered Yes,
// so that a fault ends the run instead of waiting for a user; repainting and timers are the
// program's own. It keeps the longest wait between two chances to repaint, within component
// calls and over a whole button press.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "bench/common/bench_common.h"
#include "platform/core/ui.h"

namespace corvane::bench {

class BenchUi : public core::UserInterface {
 public:
  using Clock = std::chrono::steady_clock;
  explicit BenchUi(core::UserInterface* real) : real_(real) {}
  int MessageBox(std::string_view text, std::string_view caption, int flags) override {
    ++boxes;
    return ReportBox(text, caption, flags);
  }
  void SetCursor(core::Cursor cursor) override { real_->SetCursor(cursor); }
  core::Cursor CurrentCursor() const override { return real_->CurrentCursor(); }
  void ProcessPendingEvents() override {
    Mark();
    MarkPress();
    real_->ProcessPendingEvents();
    last_ = pressLast_ = Clock::now();
  }
  void SetCallRunning(bool running) override {
    real_->SetCallRunning(running);
    if (running && depth_++ == 0) last_ = Clock::now();
    // The wait from the last turn of events to the end of the outermost call counts too:
    // measured while the call still runs (Mark counts nothing outside calls).
    if (!running && depth_ == 1) Mark();
    if (!running) --depth_;
  }
  // The longest wait between two chances to repaint from a press's start to its end, calls
  // into the component or not (the cipher may run outside them).
  void StartPress() {
    pressing_ = true;
    pressGapMs = 0;
    pressLastWhere_ = "press";
    gapWhere.clear();
    pressLast_ = Clock::now();
  }
  void EndPress() {
    MarkPress();
    pressing_ = false;
  }

  int boxes = 0;
  // The longest wait within component calls, over the whole run.
  double longestGapMs = 0;
  // The longest wait of the last press, and what the window showed when it began and ended.
  double pressGapMs = 0;
  std::string gapWhere;
  std::function<std::string()> where;

 private:
  void Mark() {
    if (depth_ == 0) return;
    double gap = std::chrono::duration<double, std::milli>(Clock::now() - last_).count();
    longestGapMs = std::max(longestGapMs, gap);
  }
  void MarkPress() {
    if (!pressing_) return;
    double gap = std::chrono::duration<double, std::milli>(Clock::now() - pressLast_).count();
    if (gap > pressGapMs && where) gapWhere = pressLastWhere_ + " -> " + where();
    pressGapMs = std::max(pressGapMs, gap);
    if (where) pressLastWhere_ = where();
  }

  core::UserInterface* real_;
  int depth_ = 0;
  Clock::time_point last_{};
  bool pressing_ = false;
  Clock::time_point pressLast_{};
  std::string pressLastWhere_;
};

}  // namespace corvane::bench
