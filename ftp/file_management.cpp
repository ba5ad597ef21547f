/*
 * Builds the questions, paths and messages behind the FTP window's file management, and does its
 * local renames. ConfirmEach asks one Yes/No/Cancel question per entry and runs the action on Yes,
 * and ReloadAfter picks the remote reload that follows. Local paths are joined and measured
 * against a PathLimit before use. When an edited copy fails to upload, KeepUnsentEdit moves it
 * from the tmp folder into the unsent folder under the remote name, or "stem (n).ext" when that
 * name is taken, using RenameLocalFile, which never replaces a file. KeptUnsentEdits later finds
 * those files by parsing names back with the same numbering rule.
 */
#include "ftp/file_management.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ftp/hand_over.h"
#include "platform/core/ui.h"
#include "platform/core/utf8.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/qtcore/decode.h"

namespace corvane::ftp {

std::string LocalDeleteQuestion(std::string_view fullPath) {
  return "File " + std::string(fullPath) +
         " is selected for Deletion.  Do you wish to Delete this file?";
}

std::string RemoteDeleteQuestion(std::string_view name) {
  return " The Remote File " + std::string(name) +
         " is selected for Deletion.  Do you wish to Delete this file?";
}

std::string RemoteDeleteDirQuestion(std::string_view name) {
  return " The Remote Directory " + std::string(name) +
         " is selected for Deletion.  Do you wish to Delete this Directory?";
}

std::string RemoteEditQuestion(std::string_view name) {
  return " The Remote File " + std::string(name) +
         " is selected for Editing.  Do you wish to Edit this file?";
}

int ConfirmEach(const std::vector<std::string>& entries,
                const std::function<std::string(const std::string&)>& question,
                const std::function<bool(const std::string&)>& act) {
  // The count rises before `act` runs, so an entry whose action fails still counts: Yes on the
  // first entry, with its action failing, returns 1 and asks nothing more.
  int yes = 0;
  for (const std::string& entry : entries) {
    const int answer = core::MessageBox(question(entry), kQuestionCaption, core::MB_YESNOCANCEL);
    if (answer == core::IDYES) {
      ++yes;
      if (!act(entry)) break;
    } else if (answer != core::IDNO) {
      break;  // Cancel, or the box closed
    }
  }
  return yes;
}

RemoteReload ReloadAfter(RemoteOperation operation, int calls) {
  // Zero calls means nothing reached the server, so no operation causes a reload then.
  if (calls == 0) return RemoteReload::None;
  switch (operation) {
    case RemoteOperation::Delete:
      return RemoteReload::FileList;
    case RemoteOperation::Rename:
    case RemoteOperation::MakeDir:
    case RemoteOperation::DeleteDir:
      return RemoteReload::Full;
    case RemoteOperation::Edit:
      break;  // the edited file keeps its name; nothing to list again
  }
  return RemoteReload::None;
}

bool FitsLimit(std::string_view path, PathLimit limit) {
  // A Bytes limit counts the string's bytes directly; a Characters limit leaves the count to
  // core::CharCount. A length equal to `most` still fits.
  const std::size_t length =
      limit.unit == PathLimit::Unit::Bytes ? path.size() : core::CharCount(path);
  return length <= limit.most;
}

namespace {
std::string Joined(std::string_view folder, std::string_view name) {
  // An empty name gives the folder alone, so the folder itself is what gets checked and reported.
  return name.empty() ? std::string(folder) : drive::JoinWin(folder, name);
}
}  // namespace

std::optional<std::string> LocalPath(std::string_view folder, std::string_view name,
                                     PathLimit limit) {
  std::string path = Joined(folder, name);
  if (!FitsLimit(path, limit)) return std::nullopt;
  return path;
}

std::string PathTooLongText(std::string_view folder, std::string_view name, PathLimit limit) {
  const bool bytes = limit.unit == PathLimit::Unit::Bytes;
  // Built from the same joined path LocalPath measured, so the message names exactly the refused
  // path.
  return "The path " + qtcore::ReadablePath(Joined(folder, name)) + " is longer than " +
         std::to_string(limit.most) + (bytes ? " bytes" : " characters") +
         ".  Nothing has been done with it.";
}

std::string RemoteEditCopyPath(std::string_view remoteName) {
  std::string path(drive::kTmpFolder);
  // The remote name is appended to kTmpFolder as it stands, with no separator added here.
  path += remoteName;
  return path;
}

namespace {

// Where a numbered name puts its number: before the extension (a leading dot is no extension).
std::size_t NumberPlace(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // Examples: "a.tar.gz" has its last dot at 5, so the number goes before ".gz"; ".profile" (dot
  // at 0) and "readme" (no dot) take it at the end.
  return dot == 0 || dot == std::string_view::npos ? name.size() : dot;
}

// The n-th name an unsent edit of `name` may take: the name itself, then "stem (n).ext".
std::string NumberedName(std::string_view name, int n) {
  if (n == 1) return std::string(name);
  const std::size_t place = NumberPlace(name);
  // Example: "notes.txt" with n = 3 gives "notes (3).txt".
  return std::string(name.substr(0, place)) + " (" + std::to_string(n) + ")" +
         std::string(name.substr(place));
}

// The number of `candidate` as a numbered name of `name` (1 for the name itself), else 0.
int NumberOf(std::string_view candidate, std::string_view name) {
  if (candidate == name) return 1;
  const std::size_t place = NumberPlace(name);
  const std::string_view stem = name.substr(0, place), ext = name.substr(place);
  // Four is the least a numbered name adds: " (", one digit and ")".
  if (candidate.size() < stem.size() + ext.size() + 4 || !candidate.starts_with(stem) ||
      !candidate.ends_with(ext))
    return 0;
  std::string_view middle =
      candidate.substr(stem.size(), candidate.size() - stem.size() - ext.size());
  if (!middle.starts_with(" (") || !middle.ends_with(")")) return 0;
  middle = middle.substr(2, middle.size() - 3);
  int n = 0;
  for (char c : middle) {
    // Stopping once n passes 999 keeps a long run of digits from overflowing `n`.
    if (c < '0' || c > '9' || n > 999) return 0;
    n = n * 10 + (c - '0');
  }
  // Comparing with NumberedName rejects spellings it would never make, such as "notes (02).txt";
  // empty brackets leave n at 0 and are rejected too.
  return n >= 2 && n <= 999 && NumberedName(name, n) == candidate ? n : 0;
}

}  // namespace

std::string KeepUnsentEdit(std::string_view copyPath, std::string_view remoteName) {
  if (!drive::IsFolder(drive::kUnsentFolder)) drive::MakeFolder(drive::kUnsentFolder);
  // The same range, 1 to 999, that NumberOf accepts, so every name kept here is found again by
  // KeptUnsentEdits.
  for (int n = 1; n <= 999; ++n) {
    const std::string kept = std::string(drive::kUnsentFolder) + NumberedName(remoteName, n);
    if (RenameLocalFile(copyPath, kept)) return kept;
    // Only a name that is taken is worth another number; any other failure stays one.
    if (!drive::FileExists(kept) || !drive::FileExists(copyPath)) break;
  }
  // When no move succeeded, the tmp copy's own path is returned; UnsentEditText recognises it by
  // comparing against RemoteEditCopyPath.
  return std::string(copyPath);
}

std::vector<std::string> KeptUnsentEdits(std::string_view remoteName) {
  std::vector<std::pair<int, std::string>> found;
  std::error_code ec;
  // The error-code form turns a missing or unreadable unsent folder into an empty result instead
  // of an exception.
  std::filesystem::directory_iterator it(drive::HostPath(drive::kUnsentFolder), ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (const int n = NumberOf(name, remoteName))
      found.emplace_back(n, std::string(drive::kUnsentFolder) + name);
  }
  // Pairs sort by number first, so the order is numeric whatever the directory order: "(9)" comes
  // before "(10)", and the plain name (1) comes first.
  std::sort(found.begin(), found.end());
  std::vector<std::string> kept;
  for (auto& [n, path] : found) kept.push_back(std::move(path));
  return kept;
}

std::string KeptUnsentEditsText(std::string_view remoteName, const std::vector<std::string>& kept) {
  std::string places;
  for (const std::string& path : kept)
    places += (places.empty() ? "" : ", ") + qtcore::ReadablePath(path);
  const std::string shown = qtcore::ReadableName(remoteName).toStdString();
  // One kept file takes the singular sentence; any other count takes the plural.
  return (kept.size() == 1 ? "An edit of " + shown + " that was not sent is kept in "
                           : "Edits of " + shown + " that were not sent are kept in ") +
         places + ".  The server's copy of " + shown + " opens now.";
}

std::string UnsentEditText(std::string_view failure, std::string_view remoteName,
                           std::string_view keptPath) {
  std::string text(failure);
  // A full stop is added only to a non-empty failure text that lacks one, before the two blanks
  // that follow.
  if (!text.empty() && text.back() != '.') text += '.';
  const std::string shown = qtcore::ReadableName(remoteName).toStdString();
  text += "  The edited " + shown +
          " has not been sent: the server's file may be unchanged or hold part of it.  Your "
          "edit is kept in " +
          qtcore::ReadablePath(keptPath);
  // The kept path equals the tmp copy only when the move failed; the next Edit of that file
  // downloads into the same place, hence the warning.
  if (keptPath == RemoteEditCopyPath(remoteName))
    return text + " only: copy it elsewhere before you edit " + shown + " again.";
  return text + ", where no later Edit File replaces it.";
}

bool RenameLocalFile(std::string_view fromWin, std::string_view toWin) {
  const std::filesystem::path from = drive::HostPath(fromWin);
  std::filesystem::path to = drive::HostPath(toWin);
  if (from.empty() || to.empty()) return false;
  std::error_code ec;
  // `equivalent` with an error code yields false when the target does not exist, so only a second
  // name for the same file, such as a change of case, takes this branch, where a no-replace rename
  // would refuse the existing target.
  if (std::filesystem::equivalent(from, to, ec)) {
    // The same file under another case of its name: the new name is taken as typed.
    const std::string_view typed = toWin.substr(toWin.rfind('\\') + 1);
    to = from.parent_path() / std::string(typed);
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
  // RENAME_NOREPLACE makes the call fail when the new name exists, instead of replacing it.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only EINVAL, a file system that lacks the flag, falls through to the link-and-unlink path; any
  // other error is a failed rename.
  if (errno != EINVAL) return false;
  // A file system without the no-replace rename: a new link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace corvane::ftp
