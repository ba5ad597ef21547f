// The program's own event pump, cursor and input dropping, with message boxes recorded
// instead of shown (a box would wait for a user the test does not have): for tests that
// watch what happens on the real windows during a call.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ui.h"

namespace corvane::test {

class RealEventsUser : public core::UserInterface {
 public:
  RealEventsUser() : real_(core::Installed()) { core::Install(this); }
  ~RealEventsUser() override { core::Install(real_); }
  // Each box is recorded and answered with the next of `answers` (OK once they run out);
  // `afterBox` then runs, as what the user does next.
  int MessageBox(std::string_view text, std::string_view caption, int) override {
    boxes.push_back(std::string(caption) + ": " + std::string(text));
    int answer = core::IDOK;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    if (afterBox) afterBox();
    return answer;
  }
  void SetCursor(core::Cursor cursor) override { real_->SetCursor(cursor); }
  core::Cursor CurrentCursor() const override { return real_->CurrentCursor(); }
  void ProcessPendingEvents() override { real_->ProcessPendingEvents(); }
  void SetCallRunning(bool running) override { real_->SetCallRunning(running); }
  std::vector<std::string> boxes;
  std::deque<int> answers;
  std::function<void()> afterBox;

 private:
  core::UserInterface* real_;
};

}  // namespace corvane::test
