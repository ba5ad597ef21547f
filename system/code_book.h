// The code book, c:\quorix\ftp\system\codebook.dat: named combinations of key components,
// so that sender and receiver agree on a name instead of four values. The Code Book window
// writes it; the FTP window and the message window read it through the same finder.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/records/record_file.h"

namespace corvane::system {

// 67 bytes, one entry. Every field is a text slot; a text is stored cut to its slot's width
// less one, so a stored field always ends in a NUL. The numbers are decimal text as typed.
struct CodeBookRecord {
  static constexpr std::size_t kSize = 67;
  static constexpr std::size_t kCodeNameWidth = 30;
  static constexpr std::size_t kWheelSetNameWidth = 10;
  static constexpr std::size_t kSchemeNumberWidth = 11;
  static constexpr std::size_t kParameterNumberWidth = 8;

  std::string CodeName;
  std::string WheelSetName;           // Key Component 1
  std::string SchemeNumber;           // Key Component 2
  std::string TextParameterNumber;    // Key Component 3 - Text
  std::string BinaryParameterNumber;  // Key Component 3 - Binary

  records::Bytes Encode() const;
  static CodeBookRecord Decode(std::span<const std::uint8_t> bytes);
};

// The longest code name stored (29).
inline constexpr std::size_t kCodeNameMaxChars = CodeBookRecord::kCodeNameWidth - 1;

// A typed text cut to at most `maxChars` bytes, never in the middle of a character.
std::string CutText(std::string_view text, std::size_t maxChars);
// A typed code name as it is stored and reported: cut to 29 characters.
inline std::string CutCodeName(std::string_view typed) {
  return CutText(typed, kCodeNameMaxChars);
}

// Code names are unique without regard to letter case.
bool SameCodeName(std::string_view a, std::string_view b);

// Every whole entry of the code book in file order; empty when it cannot be read.
std::vector<CodeBookRecord> ReadCodeBook();
std::vector<std::string> ReadCodeNames();

// The first entry, in file order, whose code name equals `name` without regard to case;
// nothing for an empty name or when no entry has it.
std::optional<CodeBookRecord> FindCodeBookEntry(std::string_view name);

enum class CodeBookSave { Added, Updated, Failed };

// Saves the boxes' texts under `typed.CodeName` (cut to 29 characters, not empty). An
// existing entry (found as above) is changed in place and takes over the typed letter case;
// a component left empty keeps its stored field. A new name is appended, its empty
// components stored empty. Failed when the code book could not be written.
CodeBookSave SaveCodeBookEntry(const CodeBookRecord& typed);

// Drops every entry named `name` without regard to case, and any trailing partial record.
// The surviving entries are written to codebook.tmp, which then replaces codebook.dat by a
// rename, so a failure at any point leaves the code book as it was. False on such a failure.
bool DeleteCodeBookEntries(std::string_view name);

}  // namespace corvane::system
