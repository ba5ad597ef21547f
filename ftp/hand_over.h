// Hand-over files: the small files in the ftp folder by which the FTP window, its dialogs and
// the editor pass one name to each other. Each holds one text without a line end and is
// written whole, so that a reader never sees half a name or the tail of an older one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::ftp {

// How much of a hand-over file's first line a reader takes: a name, and a folder in which the
// local make-folder dialog creates one.
inline constexpr std::size_t kNameLimit = 79;
inline constexpr std::size_t kFolderLimit = 254;

// Creates or replaces the file whole with `text`; false when it could not be written.
bool Write(std::string_view winPath, std::string_view text);
// The file's first line, at most `limit` characters (a two-byte letter is one, and so is a
// Latin-1 byte), never cut inside a UTF-8 character; nothing when the file is absent (the
// user left the dialog without an answer).
std::optional<std::string> Read(std::string_view winPath, std::size_t limit);
// Reads the answer and removes the file, so that it answers one question only.
std::optional<std::string> Take(std::string_view winPath, std::size_t limit);
// Whether the file is there; it is removed in passing (the editor's saved mark).
bool TakeMark(std::string_view winPath);

}  // namespace corvane::ftp
