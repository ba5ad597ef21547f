// Whole files into the encrypted transfer file (crypt.dat in the ftp folder) and back.
//
// Encrypted transfer file: the signature "RVKQM27XHZ", then for each plain symbol its cipher
// symbol followed by as many filler symbols as the expansion table gives it. Nothing else
// travels: sender and receiver must choose the same key components, Shift Ratio, expansion
// and mode.
#pragma once

#include <string_view>

namespace corvane::cipher {

inline constexpr std::string_view kCryptSignature = "RVKQM27XHZ";

// Each runs right after a successful setup of its mode; without one (a failed setup, or a
// setup already used by another file) it does nothing and returns false. A file that cannot
// be read or written ends the routine with a message and the result false. Every result is
// built under a temporary name beside its target and replaces it only when whole: a failed
// encryption leaves the previous crypt.dat as it was, and a decryption's plain result is
// built in the downloaded file's own folder (whatever file system that is on) and replaces
// the download only when complete.
//
// Writes crypt.dat from the plain file in Text mode; characters Text mode cannot carry are
// dropped and listed in the "Errors Detected" report.
bool EncryptTextFile(std::string_view plainPath);
// Writes crypt.dat from every byte of the plain file.
bool EncryptBinaryFile(std::string_view plainPath);
// Replace the downloaded encrypted transfer file by its decryption (Text mode: line ends as
// carriage return and line feed).
bool DecryptTextFile(std::string_view downloadedPath);
bool DecryptBinaryFile(std::string_view downloadedPath);

}  // namespace corvane::cipher
