#include "tests/support/scripted_user.h"

#include <gtest/gtest.h>

#include "platform/forms/form.h"

namespace corvane::test {

ScriptedUser::ScriptedUser() {
  previousUi_ = ui::Install(this);
  previousDriver_ = forms::Application.SetModalDriver(this);
}

ScriptedUser::~ScriptedUser() {
  ui::Install(previousUi_);
  forms::Application.SetModalDriver(previousDriver_);
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected message box(es) never shown";
  EXPECT_TRUE(plays_.empty()) << plays_.size() << " expected modal form(s) never shown";
}

ScriptedUser& ScriptedUser::Answer(int button, std::optional<std::string> caption) {
  answers_.push_back({button, std::move(caption)});
  return *this;
}

ScriptedUser& ScriptedUser::OnModal(std::function<void(forms::TForm&)> play) {
  plays_.push_back(std::move(play));
  return *this;
}

ScriptedUser& ScriptedUser::CloseModal() {
  return OnModal([](forms::TForm& form) { form.Close(); });
}

int ScriptedUser::MessageBox(std::string_view text, std::string_view caption, int flags) {
  boxes_.push_back({std::string(text), std::string(caption), flags, cursor_});
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected message box \"" << caption << "\": " << text;
    return (flags & ui::MB_BUTTONS) == ui::MB_OK ? ui::IDOK : ui::IDCANCEL;
  }
  Expected next = answers_.front();
  answers_.pop_front();
  if (next.caption) {
    EXPECT_EQ(*next.caption, caption) << "message box text: " << text;
  }
  return next.button;
}

void ScriptedUser::Run(forms::TForm& form) {
  modals_.push_back(form.Caption());
  if (plays_.empty()) {
    ADD_FAILURE() << "unexpected modal form \"" << form.Caption() << "\"";
    form.Close();
    return;
  }
  auto play = std::move(plays_.front());
  plays_.pop_front();
  play(form);
}

void ScriptedUser::LeftOpen(forms::TForm& form) {
  ADD_FAILURE() << "modal form \"" << form.Caption() << "\" was left open by its script";
}

}  // namespace corvane::test
