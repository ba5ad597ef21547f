// What a cipher setup or file routine came to. The routines tell nobody: their caller shows
// the outcome on the window's thread (Tell), where and when the user should see it, so that
// work on any thread can run them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cipher/errors_report.h"

namespace corvane::cipher {

enum class CryptProblem {
  None,
  NoSetup,             // no fresh setup of the mode: nothing was done (the setup told why)
  SetupFailed,         // "Problem in Cryption Setup."
  NotRead,             // the file could not be opened or read to its end
  IsCryptDat,          // the file is crypt.dat itself
  CryptDatNotWritten,  // crypt.dat could not be made; the previous one stays
  NotReplaced,         // the decryption could not take the downloaded file's place
};

struct CryptOutcome {
  CryptProblem problem = CryptProblem::None;
  std::string path;  // the file the problem names
  int error = 0;     // why a file could not be written (the system's number); 0: not known
  // Text mode: the characters an encryption dropped, told after it succeeded ("Errors
  // Detected").
  std::vector<RejectedCharacter> dropped;

  bool Done() const { return problem == CryptProblem::None; }
  explicit operator bool() const { return Done(); }
};

CryptOutcome Failure(CryptProblem problem, std::string_view path = {}, int error = 0);

// The box that tells the problem: its text, empty where there is nothing to tell (None,
// NoSetup), and its caption ("File Error", "Bad Setup").
std::string ProblemText(const CryptOutcome& outcome);
std::string_view ProblemCaption(const CryptOutcome& outcome);

// Shows the outcome, on the window's thread: the problem's box with the arrow cursor back
// first, then the "Errors Detected" report of the characters dropped. Gives Done().
bool Tell(const CryptOutcome& outcome);

}  // namespace corvane::cipher
