// The boxes a cipher outcome comes to when its caller tells it: their text, caption, cursor
// and order, the system's reason named where a file could not be written.
#include "cipher/crypt_outcome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/core/ui.h"
#include "tests/support/scripted_answers.h"

namespace corvane::cipher {
namespace {

// Each case pairs an outcome with the box it should bring up; an empty text means Tell shows no
// box at all, as for a default outcome and for NoSetup.
TEST(CryptOutcome, EachProblemIsToldInItsOwnWords) {
  struct Case {
    CryptOutcome outcome;
    std::string text;  // empty: no box
    std::string caption;
  } cases[] = {
      {{}, "", ""},
      {Failure(CryptProblem::NoSetup), "", ""},
      {Failure(CryptProblem::SetupFailed), "Problem in Cryption Setup.", "Bad Setup"},
      {Failure(CryptProblem::NotRead, "c:\\s\\a.txt"), "The file c:\\s\\a.txt could not be read.",
       "File Error"},
      {Failure(CryptProblem::IsCryptDat, "C:\\QUORIX\\FTP\\CRYPT.DAT"),
       "The file C:\\QUORIX\\FTP\\CRYPT.DAT is the working file c:\\quorix\\ftp\\crypt.dat and "
       "cannot be processed.",
       "File Error"},
      {Failure(CryptProblem::CryptDatNotWritten),
       "The file c:\\quorix\\ftp\\crypt.dat could not be written.", "File Error"},
      {Failure(CryptProblem::CryptDatNotWritten, {}, ENOSPC),
       "The file c:\\quorix\\ftp\\crypt.dat could not be written: no space left on the disk.",
       "File Error"},
      {Failure(CryptProblem::NotReplaced, "c:\\get\\b.bin"),
       "The decrypted file could not replace c:\\get\\b.bin.", "File Error"},
      {Failure(CryptProblem::NotReplaced, "c:\\get\\b.bin", EACCES),
       "The decrypted file could not replace c:\\get\\b.bin: permission denied.", "File Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test::ScriptedAnswers user;
    // Only the cases that expect a box script an OK answer, and it is scripted for that case's
    // caption.
    if (!c.text.empty()) user.Ok(c.caption);
    // The hourglass is set before Tell so that the cursor recorded with the box shows the arrow
    // was put back before the box appeared.
    core::SetCursor(core::Cursor::HourGlass);
    // Tell's result must match the outcome's own Done() in every case, success or failure.
    EXPECT_EQ(Tell(c.outcome), c.outcome.Done());
    if (c.text.empty()) {
      EXPECT_TRUE(user.Boxes().empty());
      continue;
    }
    // The assertion ends the case unless exactly one box was shown, so the checks that follow
    // never index an empty list.
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].text, c.text);
    EXPECT_EQ(user.Boxes()[0].caption, c.caption);
    EXPECT_EQ(user.Boxes()[0].flags, core::MB_OK);
    EXPECT_EQ(user.Boxes()[0].cursor, core::Cursor::Default) << "the arrow is back for the box";
  }
}

// A Text-mode encryption that dropped characters succeeded: the report follows, as it is.
TEST(CryptOutcome, DroppedCharactersAreReportedAfterASuccess) {
  // Only the caption is scripted here; the text is left to ErrorsDetectedText.
  test::ScriptedAnswers user;
  user.Ok("Errors Detected");
  CryptOutcome outcome;
  // One dropped-character entry, a tab with the count 2, on an otherwise default outcome.
  outcome.dropped = {{'\t', 2}};
  // The outcome stays a success even though characters were dropped; the report box comes on top
  // of it.
  EXPECT_TRUE(Tell(outcome));
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text, ErrorsDetectedText(outcome.dropped));
}

}  // namespace
}  // namespace corvane::cipher
