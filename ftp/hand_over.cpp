/*
 * Wraps the drive file calls for hand-over files. Read caps the first line at a number of
 * characters, not bytes. Take and TakeMark then remove the file, so that each answer is consumed
 * only once.
 */
#include "ftp/hand_over.h"

#include "platform/core/utf8.h"
#include "platform/drive/file.h"

namespace corvane::ftp {

bool Write(std::string_view winPath, std::string_view text) {
  return drive::WriteWholeFile(winPath, text);
}

std::optional<std::string> Read(std::string_view winPath, std::size_t limit) {
  // No character is longer than four bytes: that many bytes hold `limit` characters.
  auto line = drive::ReadFirstLine(winPath, 4 * limit);
  if (!line) return std::nullopt;
  return std::string(core::HeadChars(*line, limit));
}

std::optional<std::string> Take(std::string_view winPath, std::size_t limit) {
  auto answer = Read(winPath, limit);
  // The file is removed only after a successful read, so a failed read leaves it in place.
  if (answer) drive::RemoveFile(winPath);
  return answer;
}

bool TakeMark(std::string_view winPath) {
  // A mark that cannot be opened counts as absent and is not removed.
  if (!drive::CanOpenForReading(winPath)) return false;
  drive::RemoveFile(winPath);
  return true;
}

}  // namespace corvane::ftp
