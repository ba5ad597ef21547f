// The message window's work without its window: its own engine and setup, and the
// encryption of the editor's text into an armoured message or the decryption of one, through
// crypt.txt and the working files of the ftp folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/errors_report.h"
#include "cipher/symbol_stream.h"
#include "cipher/wheel_engine.h"

namespace corvane::editor {

// The message window's engine, apart from the FTP window's, reloaded by every run.
extern cipher::WheelEngine MessageEngine;

// The texts of the window's boxes that a run reads.
struct MessageBoxes {
  std::string WheelSetName;         // Key Component 1
  std::string SchemeNumber;         // Key Component 2
  std::string TextParameterNumber;  // Key Component 3
  std::string ShiftRatio;           // at most 3 characters are read
  std::string UseExpansion;         // "Yes" in any case; at most 3 characters are read
};

// The Shift Ratio box's number: 0 to 93 as it is, any other number 1.
std::int32_t MessageShift(std::string_view shiftText);

// The sum of the ten Keys of the first parameter record of k3.txt; nothing without one.
std::optional<std::int32_t> FirstRecordKeysSum();

// Loads the chosen components into `engine` (all 20 wheels in use) and derives `table` by the
// message schedule when "Yes" is chosen and `keysSum` is not 0 (else all zero). A failed
// setup is told to the user ("Bad Setup") and gives false.
bool LoadMessageSetup(const MessageBoxes& boxes, std::int32_t keysSum, cipher::WheelEngine& engine,
                      cipher::ExpansionCounts& table);

// What Text mode makes of a text: its symbols (each line end a carriage return), and the
// characters it cannot carry, in order of first occurrence. A text that is valid UTF-8 counts a
// character of several bytes once.
struct TextSymbols {
  std::string symbols;
  std::vector<cipher::RejectedCharacter> dropped;
};
TextSymbols TakeTextSymbols(std::string text);

enum class RunResult {
  Done,        // crypt.txt holds the result; crypt.typ and the working files are gone
  NoBlock,     // Decrypt found no armoured block; the user was told
  FileFailed,  // a working file or crypt.txt could not be written; the user was told which
};

// Encrypts crypt.txt into an armoured message in crypt.txt, or decrypts the first armoured
// block of crypt.txt (keeping the lines around it), with the engine and table as the setup
// left them. The "Errors Detected" report is the caller's to show, from `dropped`.
RunResult EncryptMessage(cipher::WheelEngine& engine, const cipher::ExpansionCounts& table,
                         std::vector<cipher::RejectedCharacter>& dropped);
RunResult DecryptMessage(cipher::WheelEngine& engine, const cipher::ExpansionCounts& table);

// The log record of a run: "Msg Enc " or "Msg Dec ", the wheel set's text wheel file name, the
// scheme and parameter numbers, as the boxes hold them (the log writer cuts it to 40).
std::string LogText(bool encrypt, const MessageBoxes& boxes);

}  // namespace corvane::editor
