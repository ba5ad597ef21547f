// Moving the system control files between the system folder and a folder the user picks:
// the block copy that Restore System and Copy System share, and the two runs themselves.
// No windows here: a run shows its steps through the callbacks its window gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::system {

// nicks.dat, the address book of the sister programs: copied without being interpreted.
inline constexpr std::size_t kAddressBookRecordSize = 100;

// The folder line's text with a back slash appended unless it already ends in one.
std::string FolderBase(std::string_view folderLine);

// Whether a folder names the system folder itself, in whatever case or form it is written:
// both are compared as host folders after the drive mapping, with links resolved.
bool NamesSystemFolder(std::string_view folder);

// Checks the folder line before a run. A run without a chosen folder, or with the system
// folder chosen, is refused with a message; true when the run may start.
bool MayStartRun(std::string_view folderLine);

// Bytes a run moves, computed from the source folder's files: 7008 for every whole
// k1.dat record (its record and both wheel files) and the exact sizes of k2.dat, k3.txt and
// k3.bin. A file that cannot be opened adds nothing.
std::int64_t ByteTotal(std::string_view sourceBase);

// The drive number that the free-space check asks about: the position of the first
// character among the capitals A to Z (A is 1), anything else 0, the current drive.
int DriveNumber(std::string_view folderBase);

// Whether the target's drive has at least `byteTotal` bytes free (equal passes).
bool HasRoomFor(std::string_view folderBase, std::int64_t byteTotal);

// The counters of one run and the gauge they drive. Every copy writes its target whole, so
// a target is replaced only once it is complete; the first target that could not be
// written whole is kept and the copy reports false.
class BlockCopy {
 public:
  BlockCopy(std::int64_t byteTotal, std::function<void(int)> showProgress);

  // Copies the whole blocks of `source` into `target` (a trailing partial block is
  // dropped; a source that cannot be opened gives an empty target). Blocks that advance
  // the gauge add their size to the bytes done.
  bool CopyInBlocks(std::string_view source, std::string_view target, std::size_t blockSize,
                    bool advancesGauge);

  // Copies k1.dat from one folder base to another, and within each record the wheel set's
  // text and binary wheel files; the record's 8 bytes count after its two wheel files.
  bool CopyWheelSets(std::string_view sourceBase, std::string_view targetBase);
  // The same without writing k1.dat: gives its whole records, for the caller to write when
  // it is time; nothing when a wheel file could not be copied.
  std::optional<std::vector<std::uint8_t>> CopyWheelFiles(std::string_view sourceBase,
                                                          std::string_view targetBase);
  // Writes a file whole, as every copy does.
  bool WriteFile(std::string_view target, std::span<const std::uint8_t> data);

  // Removes every target this object wrote, in the order they were written: a run that
  // fails takes back what it put in place.
  void RemoveWritten();

  // Writes the first line of `source`, cut to `maxChars`, to `target` without a line end;
  // a source that cannot be opened gives an empty file.
  bool CopySystemName(std::string_view source, std::string_view target, std::size_t maxChars);

  std::int64_t ByteTotal() const { return total_; }
  std::int64_t BytesDone() const { return done_; }
  // The target that could not be written whole (empty while every copy succeeded).
  const std::string& FailedFile() const { return failed_; }

 private:
  void Advance(std::size_t bytes);
  bool Fail(std::string_view target);

  std::int64_t total_;
  std::int64_t done_ = 0;
  std::function<void(int)> showProgress_;
  std::string failed_;
  std::vector<std::string> written_;
};

// What a run shows while it goes: its window's folder line (which names the current step
// during a run) and gauge.
struct RunView {
  std::function<void(std::string_view)> showStatus;
  std::function<void(int)> showProgress;  // whole percent; may pass 100 for oversized files
  std::function<void(bool)> showGauge;
};

enum class RunResult {
  Done,    // every file copied, the log record appended
  NoRoom,  // Copy only: the target drive lacks the byte total; nothing was written
  Failed,  // a target could not be written whole; the run stopped there, nothing was logged
};

struct RunOutcome {
  RunResult result = RunResult::Done;
  std::string failedFile;  // with Failed: the target as a Windows path
};

using CopyRun = std::function<RunOutcome(std::string_view folderBase, const RunView& view)>;

// One press of a window's start button, from its folder line to the end of the run: the
// refusals (nothing when the run was refused), the folder line emptied, the hourglass and
// the gauge for the length of `copy`, and after it the folder line holding the folder base
// and the gauge hidden, unless the run found no room (the line then stays empty and the
// gauge shown at 0).
std::optional<RunOutcome> RunFromFolderLine(std::string_view folderLine, const RunView& view,
                                            const CopyRun& copy);

// Restore System's copy run from a folder base into the system folder, questions included.
// k1.dat, which makes the key set count as installed, is written last; a run that fails
// removes the key files it wrote, so it leaves no system behind. A code book or address book
// that the user asked for and that was restored whole stays.
RunOutcome RestoreSystemFiles(std::string_view folderBase, const RunView& view);

// Copy System's copy run from the system folder into a folder base, with its space check.
RunOutcome CopySystemFiles(std::string_view folderBase, bool includeCodeBook, const RunView& view);

}  // namespace corvane::system
