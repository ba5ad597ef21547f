// Plays the user where only message boxes are met: answers them in the order given and
// records each one. A message box that nobody expected fails the test. Needs no window, so
// the tests of the libraries without windows use it as it is.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ui.h"

namespace corvane::test {

struct ShownBox {
  std::string text;
  std::string caption;
  int flags = 0;
  core::Cursor cursor = core::Cursor::Default;  // the cursor while the box was shown
};

class ScriptedAnswers : public core::UserInterface {
 public:
  ScriptedAnswers();
  ~ScriptedAnswers() override;
  ScriptedAnswers(const ScriptedAnswers&) = delete;
  ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;

  // The next message box is answered with `button`; with a caption given, the box must
  // carry that caption.
  ScriptedAnswers& Answer(int button, std::optional<std::string> caption = std::nullopt);
  ScriptedAnswers& Ok(std::optional<std::string> caption = std::nullopt) {
    return Answer(core::IDOK, std::move(caption));
  }

  const std::vector<ShownBox>& Boxes() const { return boxes_; }
  std::size_t PendingAnswers() const { return answers_.size(); }

  // core::UserInterface
  int MessageBox(std::string_view text, std::string_view caption, int flags) override;
  void SetCursor(core::Cursor cursor) override { cursor_ = cursor; }
  core::Cursor CurrentCursor() const override { return cursor_; }

 private:
  struct Expected {
    int button;
    std::optional<std::string> caption;
  };
  std::deque<Expected> answers_;
  std::vector<ShownBox> boxes_;
  core::Cursor cursor_ = core::Cursor::Default;
  core::UserInterface* previousUi_ = nullptr;
};

}  // namespace corvane::test
