// The logic of the FTP window's file management that needs no window: the questions asked,
// the run of a Yes/No/Cancel question per entry, which reload of the remote lists follows an
// operation, and the local paths the window builds and refuses.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::files {

inline constexpr std::string_view kNoSelectionCaption = "No Files Selected";
inline constexpr std::string_view kNothingToDelete = "There are no Files selected to Delete.";
inline constexpr std::string_view kNothingToRename = "There are no Files selected to Rename.";
inline constexpr std::string_view kNothingToEdit = "There are no Files selected to Edit.";
inline constexpr std::string_view kQuestionCaption = "Are You Sure?";

std::string LocalDeleteQuestion(std::string_view fullPath);
std::string RemoteDeleteQuestion(std::string_view name);
std::string RemoteDeleteDirQuestion(std::string_view name);
std::string RemoteEditQuestion(std::string_view name);

// Asks `question(entry)` for each entry in order (Yes/No/Cancel, "Are You Sure?"): Yes runs
// `act(entry)`, No goes on with the next entry, Cancel ends the run. What was done stays
// done. Returns how many entries were answered Yes.
int ConfirmEach(const std::vector<std::string>& entries,
                const std::function<std::string(const std::string&)>& question,
                const std::function<void(const std::string&)>& act);

// The remote operations and the reload of the remote lists that follows each.
enum class RemoteOperation { Delete, Rename, MakeDir, DeleteDir, Edit };
enum class RemoteReload {
  None,
  FileList,  // the file list afresh; the folder list and its selection stay
  Full,      // both lists afresh, ".." first in the folder list
};
// `calls` is how many times the operation reached the server in this run.
RemoteReload ReloadAfter(RemoteOperation operation, int calls);

// A local file's full path: the folder, a back slash and the name; nothing when it would be
// longer than `limit` (it is refused, never cut into another file's path).
std::optional<std::string> LocalPath(std::string_view folder, std::string_view name,
                                     std::size_t limit);
// The message that refuses such a path, and its caption.
std::string PathTooLongText(std::string_view folder, std::string_view name, std::size_t limit);
inline constexpr std::string_view kPathTooLongCaption = "Path Too Long";

// Where the remote edit keeps its local copy of a remote file.
std::string RemoteEditCopyPath(std::string_view remoteName);

// Renames a local file; an existing file under the new name is never replaced (the rename
// then fails, as it does on the desktop the program comes from). False when it failed.
bool RenameLocalFile(std::string_view fromWin, std::string_view toWin);

}  // namespace corvane::files
