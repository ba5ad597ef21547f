// Cipher setup: loads the key components the user chose into an engine instance before
// every file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/crypt_outcome.h"
#include "cipher/wheel_engine.h"
#include "system/records/key_records.h"

namespace corvane::cipher {

// The key components and switches chosen for the next files; filled by the FTP window.
struct CipherSettingsData {
  std::string WheelSetName;           // Key Component 1: names the wheel files
  std::string SchemeNumber;           // Key Component 2: record of k2.dat, decimal text
  std::string TextParameterNumber;    // Key Component 3 - Text: record of k3.txt
  std::string BinaryParameterNumber;  // Key Component 3 - Binary: record of k3.bin
  std::string ShiftRatio;             // its number becomes the engines' Shift
  std::string EncryptionMode;         // "Text" (any case) or anything else for Binary
  std::int32_t UseExpansion = 0;      // only 1 lets filler symbols be used
};

extern CipherSettingsData CipherSettings;

// The scheme and parameter records last read by a setup of either mode.
extern records::SchemeRecord SetupScheme;
extern records::ParameterRecord SetupParameters;

// The number a decimal text holds, read the way the C library's decimal conversion reads it:
// leading blanks skipped, an optional sign, the digits up to the first other character, 0
// without digits. Values beyond the 32-bit range stop at its ends.
std::int32_t DecimalValue(std::string_view text);

// True when EncryptionMode selects the text routines.
bool IsTextMode(std::string_view encryptionMode);

// What one setup reads: the key components as the boxes give them, which parameter file,
// and how many engine wheels to load.
struct SetupChoice {
  std::string_view WheelSetName;
  std::string_view SchemeNumber;
  std::string_view ParameterNumber;
  bool Text = true;  // text wheels and k3.txt, else binary wheels and k3.bin
  // The message window turns all 20 engine wheels whatever the scheme's WheelCount; the file
  // routines load only the wheels in use.
  bool AllWheels = false;
  // Takes the scheme as soon as its wheels are in place, also when the parameter record then
  // fails (the FTP window's SetupScheme keeps it); none when null.
  records::SchemeRecord* LoadedScheme = nullptr;
};

struct SetupRecords {
  records::SchemeRecord Scheme;
  records::ParameterRecord Parameters;
};

// Builds the engine's alphabet, reads the chosen scheme, loads its wheels turned to their
// start and reads the chosen parameter record. A record or wheel not whole within its file
// gives nothing (the caller tells the user: CryptProblem::SetupFailed); a file the disk fails
// to read raises drive::ReadError, which names it. Touches no module state:
// only `engine`, the result and LoadedScheme.
std::optional<SetupRecords> LoadSetupRecords(WheelEngine& engine, const SetupChoice& choice);

// Load the key components of CipherSettings into the FTP window's `engine` (TextEngine or
// BinaryEngine), fill SetupScheme and SetupParameters and build ExpansionTable. On failure
// the outcome is SetupFailed, for the caller to tell; no file routine may run then.
CryptOutcome LoadTextSetup(WheelEngine& engine);
CryptOutcome LoadBinarySetup(WheelEngine& engine);
// The same for the mode's own engine: TextEngine for Text, else BinaryEngine.
CryptOutcome LoadSetupOfMode(bool text);

}  // namespace corvane::cipher
