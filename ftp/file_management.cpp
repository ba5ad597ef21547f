#include "ftp/file_management.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <system_error>

#include "ftp/hand_over.h"
#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/drive/known_paths.h"

namespace corvane::files {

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
                const std::function<void(const std::string&)>& act) {
  int yes = 0;
  for (const std::string& entry : entries) {
    const int answer = ui::MessageBox(question(entry), kQuestionCaption, ui::MB_YESNOCANCEL);
    if (answer == ui::IDYES) {
      ++yes;
      act(entry);
    } else if (answer != ui::IDNO) {
      break;  // Cancel, or the box closed
    }
  }
  return yes;
}

RemoteReload ReloadAfter(RemoteOperation operation, int calls) {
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

std::optional<std::string> LocalPath(std::string_view folder, std::string_view name,
                                     std::size_t limit) {
  std::string path = name.empty() ? std::string(folder) : drive::JoinWin(folder, name);
  if (path.size() > limit) return std::nullopt;
  return path;
}

std::string PathTooLongText(std::string_view folder, std::string_view name, std::size_t limit) {
  const std::string path = name.empty() ? std::string(folder) : drive::JoinWin(folder, name);
  return "The path " + path + " is longer than " + std::to_string(limit) +
         " characters.  Nothing has been done with it.";
}

std::string RemoteEditCopyPath(std::string_view remoteName) {
  std::string path(paths::kTmpFolder);
  path += remoteName;
  return path;
}

bool RenameLocalFile(std::string_view fromWin, std::string_view toWin) {
  const std::filesystem::path from = drive::HostPath(fromWin);
  std::filesystem::path to = drive::HostPath(toWin);
  if (from.empty() || to.empty()) return false;
  std::error_code ec;
  if (std::filesystem::equivalent(from, to, ec)) {
    // The same file under another case of its name: the new name is taken as typed.
    const std::string_view typed = toWin.substr(toWin.rfind('\\') + 1);
    to = from.parent_path() / std::string(typed);
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL) return false;
  // A file system without the no-replace rename: a new link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace corvane::files
