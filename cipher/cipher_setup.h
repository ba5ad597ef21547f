// Cipher setup: loads the key components the user chose into an engine instance before
// every file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Load the chosen scheme, wheels and parameter record into TextEngine or BinaryEngine and
// build the expansion table. On failure the user is told ("Problem in Cryption Setup.") and
// the result is false; no file routine may run then.
bool LoadTextSetup();
bool LoadBinarySetup();

}  // namespace corvane::cipher
