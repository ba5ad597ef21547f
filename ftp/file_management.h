// The logic of the FTP window's file management that needs no window: the questions asked,
// the run of a Yes/No/Cancel question per entry, which reload of the remote lists follows an
// operation, and the local paths the window builds and refuses.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ftp {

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
// `act(entry)`, No goes on with the next entry, Cancel ends the run, and so does an `act`
// that returns false (its failure, told to the user, ends the run). What was done stays
// done. Returns how many entries were answered Yes.
int ConfirmEach(const std::vector<std::string>& entries,
                const std::function<std::string(const std::string&)>& question,
                const std::function<bool(const std::string&)>& act);

// The remote operations and the reload of the remote lists that follows each.
enum class RemoteOperation { Delete, Rename, MakeDir, DeleteDir, Edit };
enum class RemoteReload {
  None,
  FileList,  // the file list afresh; the folder list and its selection stay
  Full,      // both lists afresh, ".." first in the folder list
};
// `calls` is how many times the operation reached the server in this run.
RemoteReload ReloadAfter(RemoteOperation operation, int calls);

// A limit on a path's length, and what it counts: the paths the user works with count
// characters; a path handed over in a file that its reader cuts by bytes counts bytes.
struct PathLimit {
  enum class Unit { Characters, Bytes };
  std::size_t most;
  Unit unit;
};
// The longest local path the window works with.
inline constexpr PathLimit kLocalPathLimit{255, PathLimit::Unit::Characters};
// The editor reads edit.dat up to 254 bytes; the make-folder dialog reads create.dat up to
// 254 characters.
inline constexpr PathLimit kEditPathLimit{254, PathLimit::Unit::Bytes};
inline constexpr PathLimit kFolderPathLimit{254, PathLimit::Unit::Characters};

// Whether a path fits a limit, counted as the limit counts.
bool FitsLimit(std::string_view path, PathLimit limit);

// A local file's full path: the folder, a back slash and the name; nothing when it would be
// longer than `limit` (it is refused, never cut into another file's path).
std::optional<std::string> LocalPath(std::string_view folder, std::string_view name,
                                     PathLimit limit);
// The message that refuses such a path (in the limit's own unit), and its caption.
std::string PathTooLongText(std::string_view folder, std::string_view name, PathLimit limit);
inline constexpr std::string_view kPathTooLongCaption = "Path Too Long";

// Where the remote edit keeps its local copy of a remote file.
std::string RemoteEditCopyPath(std::string_view remoteName);

// After the upload of an edited copy failed: moves the copy out of the tmp folder, which the
// next Edit of that file downloads into, to the unsent folder under the remote name (or,
// when an earlier unsent edit holds that name, "name (2).ext", "name (3).ext", ...), never
// replacing a file. Returns where the edit is now kept: the tmp copy itself when it could
// not be moved.
std::string KeepUnsentEdit(std::string_view copyPath, std::string_view remoteName);
// What the user is told then: the failure, that the server's file was not (wholly) replaced,
// and where the edit is kept.
std::string UnsentEditText(std::string_view failure, std::string_view remoteName,
                           std::string_view keptPath);
inline constexpr std::string_view kUnsentEditCaption = "Edit Not Sent";

// The unsent edits of a remote file that KeepUnsentEdit kept, in the order of their numbers.
std::vector<std::string> KeptUnsentEdits(std::string_view remoteName);
// What the user is told before the next Edit File of that file opens the server's copy.
std::string KeptUnsentEditsText(std::string_view remoteName, const std::vector<std::string>& kept);
inline constexpr std::string_view kKeptUnsentEditsCaption = "Unsent Edit Kept";

// Renames a local file; an existing file under the new name is never replaced (the rename
// then fails, as it does on the desktop the program comes from). False when it failed.
bool RenameLocalFile(std::string_view fromWin, std::string_view toWin);

}  // namespace corvane::ftp
