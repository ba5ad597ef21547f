/*
 * Makes itself the application's modal driver for its lifetime, restores the previous driver
 * afterwards, and fails the test if queued plays remain. Run records each modal form's caption and
 * passes the form to the front play. LeftOpen only reports a form its play did not close.
 */
#include "tests/support/scripted_user.h"

#include <gtest/gtest.h>

#include "platform/forms/form.h"

namespace corvane::test {

ScriptedUser::ScriptedUser() {
  previousDriver_ = forms::Application.SetModalDriver(this);
}

ScriptedUser::~ScriptedUser() {
  forms::Application.SetModalDriver(previousDriver_);
  EXPECT_TRUE(plays_.empty()) << plays_.size() << " expected modal form(s) never shown";
}

ScriptedUser& ScriptedUser::OnModal(std::function<void(forms::TForm&)> play) {
  plays_.push_back(std::move(play));
  return *this;
}

ScriptedUser& ScriptedUser::CloseModal() {
  return OnModal([](forms::TForm& form) { form.Close(); });
}

void ScriptedUser::Run(forms::TForm& form) {
  modals_.push_back(form.Caption());
  if (plays_.empty()) {
    ADD_FAILURE() << "unexpected modal form \"" << form.Caption() << "\"";
    // The unexpected form is closed so it does not stay open after the failure is reported.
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
