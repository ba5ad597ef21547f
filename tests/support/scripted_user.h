// Plays the user in tests: answers message boxes in the order given and records each one;
// plays the user's part inside forms shown with ShowModal. A message box or modal form that
// nobody expected fails the test.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ui.h"
#include "platform/forms/application.h"

namespace corvane::test {

struct ShownBox {
  std::string text;
  std::string caption;
  int flags = 0;
  ui::Cursor cursor = ui::Cursor::Default;  // the cursor while the box was shown
};

class ScriptedUser : public ui::UserInterface, public forms::ModalDriver {
 public:
  ScriptedUser();
  ~ScriptedUser() override;

  // The next message box is answered with `button`; with a caption given, the box must
  // carry that caption.
  ScriptedUser& Answer(int button, std::optional<std::string> caption = std::nullopt);
  ScriptedUser& Ok(std::optional<std::string> caption = std::nullopt) {
    return Answer(ui::IDOK, std::move(caption));
  }
  // The next form shown with ShowModal runs `play` and must be closed by it.
  ScriptedUser& OnModal(std::function<void(forms::TForm&)> play);
  // The next modal form is closed at once.
  ScriptedUser& CloseModal();

  const std::vector<ShownBox>& Boxes() const { return boxes_; }
  const std::vector<std::string>& ModalCaptions() const { return modals_; }
  std::size_t PendingAnswers() const { return answers_.size(); }

  // ui::UserInterface
  int MessageBox(std::string_view text, std::string_view caption, int flags) override;
  void SetCursor(ui::Cursor cursor) override { cursor_ = cursor; }
  ui::Cursor CurrentCursor() const override { return cursor_; }

  // forms::ModalDriver
  void Run(forms::TForm& form) override;
  void LeftOpen(forms::TForm& form) override;

 private:
  struct Expected {
    int button;
    std::optional<std::string> caption;
  };
  std::deque<Expected> answers_;
  std::deque<std::function<void(forms::TForm&)>> plays_;
  std::vector<ShownBox> boxes_;
  std::vector<std::string> modals_;
  ui::Cursor cursor_ = ui::Cursor::Default;
  ui::UserInterface* previousUi_ = nullptr;
  forms::ModalDriver* previousDriver_ = nullptr;
};

}  // namespace corvane::test
