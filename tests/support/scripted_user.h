// Plays the user in window tests: answers message boxes as ScriptedAnswers does, and plays
// the user's part inside forms shown with ShowModal. A modal form that nobody expected fails
// the test.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/application.h"
#include "tests/support/scripted_answers.h"

namespace corvane::test {

class ScriptedUser : public ScriptedAnswers, public forms::ModalDriver {
 public:
  ScriptedUser();
  ~ScriptedUser() override;

  ScriptedUser& Answer(int button, std::optional<std::string> caption = std::nullopt) {
    ScriptedAnswers::Answer(button, std::move(caption));
    return *this;
  }
  ScriptedUser& Ok(std::optional<std::string> caption = std::nullopt) {
    return Answer(core::IDOK, std::move(caption));
  }
  // The next form shown with ShowModal runs `play` and must be closed by it.
  ScriptedUser& OnModal(std::function<void(forms::TForm&)> play);
  // The next modal form is closed at once.
  ScriptedUser& CloseModal();

  const std::vector<std::string>& ModalCaptions() const { return modals_; }

  // forms::ModalDriver
  void Run(forms::TForm& form) override;
  void LeftOpen(forms::TForm& form) override;

 private:
  std::deque<std::function<void(forms::TForm&)>> plays_;
  std::vector<std::string> modals_;
  forms::ModalDriver* previousDriver_ = nullptr;
};

}  // namespace corvane::test
