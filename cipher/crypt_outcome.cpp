#include "cipher/crypt_outcome.h"

#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"

namespace corvane::cipher {

CryptOutcome Failure(CryptProblem problem, std::string_view path, int error) {
  CryptOutcome outcome;
  outcome.problem = problem;
  outcome.path = std::string(path);
  outcome.error = error;
  return outcome;
}

std::string ProblemText(const CryptOutcome& outcome) {
  const std::string& path = outcome.path;
  const std::string reason = drive::SystemReasonText(outcome.error);
  switch (outcome.problem) {
    case CryptProblem::None:
    case CryptProblem::NoSetup:
      return {};
    case CryptProblem::SetupFailed:
      return "Problem in Cryption Setup.";
    case CryptProblem::NotRead:
      return "The file " + path + " could not be read.";
    case CryptProblem::IsCryptDat:
      // crypt.dat is the working file of every routine, so it cannot be their subject as
      // well; it is left as it is.
      return "The file " + path + " is the working file " + std::string(drive::kCryptDat) +
             " and cannot be processed.";
    case CryptProblem::CryptDatNotWritten:
      // The new crypt.dat is built beside the old one and replaces it only when whole.
      return core::FileNotWrittenText(drive::kCryptDat, reason);
    case CryptProblem::NotReplaced:
      // The plain result is built in the downloaded file's own folder, on its own file
      // system, and replaces the download only when whole.
      return "The decrypted file could not replace " + path + (reason.empty() ? "" : ": ") +
             reason + ".";
  }
  return {};
}

std::string_view ProblemCaption(const CryptOutcome& outcome) {
  return outcome.problem == CryptProblem::SetupFailed ? "Bad Setup" : "File Error";
}

bool Tell(const CryptOutcome& outcome) {
  const std::string text = ProblemText(outcome);
  if (!text.empty()) core::TellFailure(text, ProblemCaption(outcome));
  if (!outcome.dropped.empty())
    core::MessageBox(ErrorsDetectedText(outcome.dropped), "Errors Detected", core::MB_OK);
  return outcome.Done();
}

}  // namespace corvane::cipher
