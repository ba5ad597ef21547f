// Whole files into the encrypted transfer file (crypt.dat in the ftp folder) and back.
//
// Encrypted transfer file: the signature "RVKQM27XHZ", then for each plain symbol its cipher
// symbol followed by as many filler symbols as the expansion table gives it. Nothing else
// travels: sender and receiver must choose the same key components, Shift Ratio, expansion
// and mode.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "cipher/crypt_outcome.h"
#include "cipher/errors_report.h"
#include "cipher/wheel_engine.h"

namespace corvane::cipher {

inline constexpr std::string_view kCryptSignature = "RVKQM27XHZ";

// Each runs right after a successful setup of its mode; without one (a failed setup, or a
// setup already used by another file) it does nothing (NoSetup). A file that cannot be read
// or written ends the routine with the outcome that names it, for the caller to tell. Every
// result is
// built under a temporary name beside its target and replaces it only when whole: a failed
// encryption leaves the previous crypt.dat as it was, and a decryption's plain result is
// built in the downloaded file's own folder (whatever file system that is on) and replaces
// the download only when complete.
//
// Writes crypt.dat from the plain file in Text mode; characters Text mode cannot carry are
// dropped and listed in the outcome (the "Errors Detected" report).
CryptOutcome EncryptTextFile(std::string_view plainPath);
// Writes crypt.dat from every byte of the plain file.
CryptOutcome EncryptBinaryFile(std::string_view plainPath);
// Replace the downloaded encrypted transfer file by its decryption (Text mode: line ends as
// carriage return and line feed).
CryptOutcome DecryptTextFile(std::string_view downloadedPath);
CryptOutcome DecryptBinaryFile(std::string_view downloadedPath);

// crypt.dat itself cannot go through crypt.dat (CryptProblem::IsCryptDat).
bool IsCryptDat(std::string_view path);

// The same work on a file that comes and goes in pieces of any size, so that a transfer can
// encipher its bytes as they travel. The results, and the engine after End, are those of the
// whole-file routines above, piece sizes whatever they are.
//
// Where the routines' bytes go: false when they could not be taken (a full disk, say).
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;

// How many cores a routine's crew (stream_cipher_crew.h) may take: most of them while only its
// caller's reading and writing run besides, fewer during a transfer, whose component and file
// writer need cores of their own.
enum class CoreShare { Most, LeaveToTransfer };

class FileEncryption {
 public:
  // Takes the setup of the mode (nothing is done without one, see Started) and gives the
  // signature to `out`.
  FileEncryption(bool text, ByteSink out, CoreShare cores = CoreShare::Most);
  ~FileEncryption();
  FileEncryption(const FileEncryption&) = delete;
  FileEncryption& operator=(const FileEncryption&) = delete;

  bool Started() const { return impl_ != nullptr; }
  // The plain file's next bytes; false once `out` has refused bytes (the rest is not worth
  // making).
  bool Put(std::span<const std::uint8_t> plain);
  // The same, with the piece used as working space.
  bool Put(std::span<std::uint8_t> plain);
  // The same, the piece lent: enciphered where it stands, also after the call returns, so
  // that no copy is made. It must stay as it is until `release` has run, which gives it back
  // to the caller; that runs once on every way (perhaps on another thread, perhaps before the
  // call returns).
  bool Lend(std::span<std::uint8_t> plain, std::function<void()> release);
  // After the last piece: the rest goes out and the engine is left as the routines leave it.
  // False when `out` refused bytes.
  bool End();
  // Text mode: the characters dropped so far.
  const std::vector<RejectedCharacter>& Errors() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class FileDecryption {
 public:
  // Takes the setup of the mode (nothing is done without one, see Started).
  FileDecryption(bool text, ByteSink out, CoreShare cores = CoreShare::Most);
  ~FileDecryption();
  FileDecryption(const FileDecryption&) = delete;
  FileDecryption& operator=(const FileDecryption&) = delete;

  bool Started() const { return impl_ != nullptr; }
  // The encrypted transfer file's next bytes, signature included (the caller has checked
  // it); the piece is used as working space. False once `out` has refused bytes.
  bool Put(std::span<std::uint8_t> encrypted);
  // The same, the piece decrypted where it stands (see FileEncryption::Lend).
  bool Lend(std::span<std::uint8_t> encrypted, std::function<void()> release);
  bool End();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What Text mode makes of a plain file before it is encrypted: how many symbols it gives and
// which characters it drops, for an engine whose setup is loaded.
class TextSymbolCount {
 public:
  explicit TextSymbolCount(const WheelEngine& engine);
  ~TextSymbolCount();
  TextSymbolCount(const TextSymbolCount&) = delete;
  TextSymbolCount& operator=(const TextSymbolCount&) = delete;
  void Put(std::span<const std::uint8_t> plain);
  std::uint64_t Symbols() const { return symbols_; }
  const std::vector<RejectedCharacter>& Errors() const;

 private:
  class Filter;
  std::unique_ptr<Filter> filter_;
  std::uint64_t symbols_ = 0;
};

// The size of the encrypted transfer file that `plainSymbols` symbols give under the
// expansion table of the current setup.
std::uint64_t EncryptedSize(std::uint64_t plainSymbols);

}  // namespace corvane::cipher
