/*
 * Installs itself as the user interface when constructed and puts back the previous one when
 * destroyed, failing the test if any queued answer was never used. Answer queues a button with an
 * optional caption. MessageBox records each box together with the current cursor, then hands out
 * the front answer.
 */
#include "tests/support/scripted_answers.h"

#include <gtest/gtest.h>

namespace corvane::test {

ScriptedAnswers::ScriptedAnswers() {
  previousUi_ = core::Install(this);
}

ScriptedAnswers::~ScriptedAnswers() {
  core::Install(previousUi_);
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected message box(es) never shown";
}

ScriptedAnswers& ScriptedAnswers::Answer(int button, std::optional<std::string> caption) {
  answers_.push_back({button, std::move(caption)});
  return *this;
}

int ScriptedAnswers::MessageBox(std::string_view text, std::string_view caption, int flags) {
  boxes_.push_back({std::string(text), std::string(caption), flags, cursor_});
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected message box \"" << caption << "\": " << text;
    // With no answer queued, a box whose buttons are only OK gets IDOK and any other set gets
    // IDCANCEL, so the call under test still returns.
    return (flags & core::MB_BUTTONS) == core::MB_OK ? core::IDOK : core::IDCANCEL;
  }
  Expected next = answers_.front();
  answers_.pop_front();
  if (next.caption) {
    EXPECT_EQ(*next.caption, caption) << "message box text: " << text;
  }
  return next.button;
}

}  // namespace corvane::test
