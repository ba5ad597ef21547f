/*
 * Copies the key files between the system folder and a folder the user picks. RunFromFolderLine
 * checks the folder line, sets up the view and calls one run. RestoreSystemFiles or
 * CopySystemFiles then drives a BlockCopy. That object reads each source block by block and writes
 * the target whole. It keeps the list of targets it wrote and the first target that failed, and
 * feeds the gauge against the total from ByteTotal. Restore writes k1.dat last and takes back its
 * key files on failure, while Copy checks free space before writing anything.
 */
#include "system/system_copy.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/code_book.h"
#include "system/records/key_records.h"
#include "system/records/system_log.h"

namespace fs = std::filesystem;

namespace corvane::system {
namespace {

// The file name of a fixed path ("k1.dat" of "c:\quorix\ftp\system\k1.dat").
std::string_view NameOf(std::string_view winPath) {
  // With no back slash, npos + 1 wraps to 0, so the whole text is returned.
  return winPath.substr(winPath.find_last_of('\\') + 1);
}

// Plain concatenation: the base must already end in a back slash, as FolderBase makes it.
std::string In(std::string_view base, std::string_view name) {
  std::string path(base);
  path += name;
  return path;
}

// The record files copied in blocks after the wheel sets, each advancing the gauge.
struct RecordFile {
  std::string_view systemPath;
  std::size_t blockSize;
  std::string_view restoring;
  std::string_view copying;
};
// The runs copy these files in this order after the wheel sets, showing the matching status text
// for each.
constexpr RecordFile kRecordFiles[] = {
    {drive::kK2Dat, records::SchemeRecord::kSize, "Restoring Schemes", "Copying Schemes"},
    {drive::kK3Txt, records::ParameterRecord::kSize, "Restoring Text Parameters",
     "Copying Text Parameters"},
    {drive::kK3Bin, records::ParameterRecord::kSize, "Restoring Binary Parameters",
     "Transferring Binary Parameters"},
};

// Restore keeps more of the system name than Copy does.
constexpr std::size_t kRestoredNameChars = 29;
constexpr std::size_t kCopiedNameChars = 10;

// A file that cannot be opened, or that reports a negative size, counts as 0 bytes.
std::int64_t SizeOf(std::string_view winPath) {
  drive::File file(winPath, drive::OpenMode::Read);
  std::int64_t size = file ? file.Size() : 0;
  return size > 0 ? size : 0;
}

// A wheel-set name becomes part of a path; one holding a separator would reach outside
// the folder, so its wheel files are not copied (like wheel files that are missing).
bool IsPlainName(std::string_view name) {
  return name.find_first_of("\\/") == std::string_view::npos;
}

bool Ask(std::string_view text) {
  // Only a Yes answer counts as consent. Any other answer declines.
  return core::MessageBox(text, "Are you Sure?", core::MB_YESNO) == core::IDYES;
}

// Carries the first target that failed, as kept by Fail.
RunOutcome Failed(const BlockCopy& copy) {
  return {RunResult::Failed, copy.FailedFile()};
}

}  // namespace

std::string FolderBase(std::string_view folderLine) {
  std::string base(folderLine);
  // An empty line gives a lone back slash, "D:\keys" gives "D:\keys\", and "D:\keys\" stays as it
  // is.
  if (base.empty() || base.back() != '\\') base += '\\';
  return base;
}

bool NamesSystemFolder(std::string_view folder) {
  fs::path chosen = drive::HostPath(folder);
  fs::path system = drive::HostPath(drive::kSystemFolder);
  // Without a host path on either side no comparison is possible, so the folder is not taken for
  // the system folder.
  if (chosen.empty() || system.empty()) return false;
  std::error_code ec;
  // equivalent reports an error through ec when either path does not exist. That case falls
  // through to the comparison of canonical forms below.
  if (fs::equivalent(chosen, system, ec)) return true;
  std::error_code ec1, ec2;
  fs::path a = fs::weakly_canonical(chosen, ec1);
  fs::path b = fs::weakly_canonical(system, ec2);
  if (ec1 || ec2) return false;
  // Drops a trailing separator so that ".../system/" and ".../system" compare equal. A bare root
  // has no relative path and is kept as it is.
  auto trimmed = [](fs::path p) {
    p = p.lexically_normal();
    if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
    return p;
  };
  return trimmed(a) == trimmed(b);
}

bool MayStartRun(std::string_view folderLine) {
  if (folderLine.empty()) {
    core::MessageBox("No folder has been chosen.  Choose a drive and a folder first.",
                     "No Folder Chosen", core::MB_OK);
    return false;
  }
  if (NamesSystemFolder(FolderBase(folderLine))) {
    core::MessageBox(
        "The chosen folder is the system directory itself.  Choose a different folder.",
        "Bad Folder", core::MB_OK);
    return false;
  }
  return true;
}

std::int64_t ByteTotal(std::string_view sourceBase) {
  // Dividing before multiplying drops a partial k1.dat record. For example, a file of three 8-byte
  // records counts 3 x 7008 = 21024 bytes before the record files are added.
  std::int64_t total = SizeOf(In(sourceBase, NameOf(drive::kK1Dat))) /
                       static_cast<std::int64_t>(records::WheelSetRecord::kSize) *
                       static_cast<std::int64_t>(records::kWheelSetBytes);
  for (const RecordFile& file : kRecordFiles)
    total += SizeOf(In(sourceBase, NameOf(file.systemPath)));
  return total;
}

int DriveNumber(std::string_view folderBase) {
  // Only a capital letter counts, so "D:\..." gives 4 while a lowercase "d" gives 0.
  if (folderBase.empty() || folderBase.front() < 'A' || folderBase.front() > 'Z') return 0;
  return folderBase.front() - 'A' + 1;
}

bool HasRoomFor(std::string_view folderBase, std::int64_t byteTotal) {
  return drive::DiskFree(DriveNumber(folderBase)) >= byteTotal;
}

BlockCopy::BlockCopy(std::int64_t byteTotal, std::function<void(int)> showProgress)
    : total_(byteTotal), showProgress_(std::move(showProgress)) {
  // Reports 0 at once, so the gauge starts empty for each run.
  if (showProgress_) showProgress_(0);
}

void BlockCopy::Advance(std::size_t bytes) {
  done_ += static_cast<std::int64_t>(bytes);
  // The percentage is done x 100 / total, so 3504 of 7008 shows 50. A total of 0 shows 0 and
  // avoids a division by zero.
  if (showProgress_) showProgress_(total_ > 0 ? static_cast<int>(done_ * 100 / total_) : 0);
}

bool BlockCopy::Fail(std::string_view target) {
  // Only the first failure is kept. The constant false lets callers write "return Fail(...)".
  if (failed_.empty()) failed_ = target;
  return false;
}

bool BlockCopy::CopyInBlocks(std::string_view source, std::string_view target,
                             std::size_t blockSize, bool advancesGauge) {
  drive::File in(source, drive::OpenMode::Read);
  std::int64_t size = in ? in.Size() : 0;
  // An unopened or empty source gives zero blocks, so an empty target is written.
  std::size_t blocks = size > 0 ? static_cast<std::size_t>(size) / blockSize : 0;
  std::vector<std::uint8_t> whole(blocks * blockSize);
  for (std::size_t i = 0; i < blocks; ++i) {
    std::span<std::uint8_t> block(whole.data() + i * blockSize, blockSize);
    // A source that ends early (changed under us, or unreadable) cannot give a whole copy.
    if (in.ReadAt(static_cast<std::int64_t>(i * blockSize), block) != blockSize)
      return Fail(target);
    // The gauge moves block by block, as the bytes are read.
    if (advancesGauge) Advance(blockSize);
  }
  in.Close();
  // Nothing is written until every block has been read. A failed read returns earlier, so the
  // existing target is left as it was.
  return WriteFile(target, whole);
}

bool BlockCopy::WriteFile(std::string_view target, std::span<const std::uint8_t> data) {
  if (!drive::WriteWholeFile(target, data)) return Fail(target);
  // Only targets written in full are listed for RemoveWritten.
  written_.emplace_back(target);
  return true;
}

void BlockCopy::RemoveWritten() {
  // The list is cleared, so a second call removes nothing.
  for (const auto& path : written_) drive::RemoveFile(path);
  written_.clear();
}

bool BlockCopy::CopyWheelSets(std::string_view sourceBase, std::string_view targetBase) {
  auto records = CopyWheelFiles(sourceBase, targetBase);
  // The short-circuit skips writing k1.dat when any wheel file failed.
  return records && WriteFile(In(targetBase, NameOf(drive::kK1Dat)), *records);
}

std::optional<std::vector<std::uint8_t>> BlockCopy::CopyWheelFiles(std::string_view sourceBase,
                                                                   std::string_view targetBase) {
  constexpr std::size_t kRecord = records::WheelSetRecord::kSize;
  drive::File in(In(sourceBase, NameOf(drive::kK1Dat)), drive::OpenMode::Read);
  std::int64_t size = in ? in.Size() : 0;
  // A trailing partial record is dropped, as in ByteTotal.
  std::size_t count = size > 0 ? static_cast<std::size_t>(size) / kRecord : 0;
  std::vector<std::uint8_t> whole(count * kRecord);
  for (std::size_t i = 0; i < count; ++i) {
    std::span<std::uint8_t> record(whole.data() + i * kRecord, kRecord);
    // A short read of k1.dat is reported under the k1.dat target name, although nothing has been
    // written there yet.
    if (in.ReadAt(static_cast<std::int64_t>(i * kRecord), record) != kRecord) {
      Fail(In(targetBase, NameOf(drive::kK1Dat)));
      return std::nullopt;
    }
    // A record whose name is not plain is still kept and counted, but its wheel files are not
    // copied.
    std::string name = records::WheelSetRecord::Decode(record).Name;
    if (IsPlainName(name)) {
      const std::string text(NameOf(records::TextWheelFile(name)));
      const std::string binary(NameOf(records::BinaryWheelFile(name)));
      // The text file is copied in blocks of the text alphabet's size and the binary file in
      // blocks of the binary alphabet's size. A failure has already been recorded by CopyInBlocks.
      if (!CopyInBlocks(In(sourceBase, text), In(targetBase, text), records::kTextAlphabetSize,
                        true) ||
          !CopyInBlocks(In(sourceBase, binary), In(targetBase, binary),
                        records::kBinaryAlphabetSize, true))
        return std::nullopt;
    }
    // The record's own bytes are counted after both of its wheel files, completing the per-record
    // share of ByteTotal.
    Advance(kRecord);
  }
  return whole;
}

bool BlockCopy::CopySystemName(std::string_view source, std::string_view target,
                               std::size_t maxChars) {
  // A missing source gives an empty name, and an empty file is written.
  std::string name = drive::ReadFirstLine(source, maxChars).value_or("");
  return WriteFile(target, std::span<const std::uint8_t>(
                               reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

std::optional<RunOutcome> RunFromFolderLine(std::string_view folderLine, const RunView& view,
                                            const CopyRun& copy) {
  // A refused run returns before the view is touched.
  if (!MayStartRun(folderLine)) return std::nullopt;
  const std::string base = FolderBase(folderLine);
  RunOutcome outcome;
  {
    view.showStatus("");
    core::HourGlass wait;  // also while a question of the run is open
    view.showGauge(true);
    outcome = copy(base, view);
  }
  // After NoRoom the line stays empty and the gauge stays shown.
  if (outcome.result != RunResult::NoRoom) {
    view.showStatus(base);
    view.showGauge(false);
  }
  return outcome;
}

RunOutcome RestoreSystemFiles(std::string_view folderBase, const RunView& view) {
  const std::string_view P = folderBase;
  // The total comes from the source folder that is being restored.
  BlockCopy keys(ByteTotal(P), view.showProgress);
  // Removes only the key files this counter wrote, then reports its first failed target.
  auto failed = [&keys] {
    keys.RemoveWritten();
    return Failed(keys);
  };

  view.showStatus("Restoring WheelSets");
  // The wheel files go straight into the system folder, while k1.dat's bytes are held in memory
  // until the end.
  auto wheelSets = keys.CopyWheelFiles(P, drive::kSystemFolder);
  if (!wheelSets) return failed();
  for (const RecordFile& file : kRecordFiles) {
    view.showStatus(file.restoring);
    if (!keys.CopyInBlocks(In(P, NameOf(file.systemPath)), file.systemPath, file.blockSize, true))
      return failed();
  }
  if (!keys.CopySystemName(In(P, NameOf(drive::kSysnameDat)), drive::kSysnameDat,
                           kRestoredNameChars))
    return failed();

  // The books are the user's own choice and not part of the key set: copied by a second
  // counter, so that a failure later in the run takes back the key files alone.
  BlockCopy books(0, {});
  const std::string codeBook = In(P, NameOf(drive::kCodeBookDat));
  if (drive::CanOpenForReading(codeBook) &&
      Ask("A Code Book is present in the restore path.  Restoring it will overwrite the Code "
          "Book if it currently exists.  Do you wish to restore the Code Book?")) {
    view.showStatus("Restoring Code Book");
    // Book bytes are not in the byte total, so the gauge does not move. On failure only the key
    // files are removed, and a book already restored stays.
    if (!books.CopyInBlocks(codeBook, drive::kCodeBookDat, CodeBookRecord::kSize, false)) {
      keys.RemoveWritten();
      return Failed(books);
    }
  }

  const std::string addressBook = In(P, NameOf(drive::kNicksDat));
  if (drive::CanOpenForReading(addressBook) &&
      Ask("An Address Book is present in the restore path.  Restoring it will overwrite the "
          "Address Book if it currently exists.  Do you wish to Restore the Address Book?")) {
    view.showStatus("Restoring Address Book");
    // The nick folder belongs to the sister programs: where none is installed there is
    // nothing to restore into, and it is not made here.
    if (drive::IsFolder(drive::kNickFolder) &&
        !books.CopyInBlocks(addressBook, drive::kNicksDat, kAddressBookRecordSize, false)) {
      keys.RemoveWritten();
      return Failed(books);
    }
  }

  // Last: from here on the key set counts as installed, and it is whole.
  if (!keys.WriteFile(drive::kK1Dat, *wheelSets)) return failed();

  // The log entry is written only once every write has succeeded.
  records::AppendLogEntry("System Restored");
  return {};
}

RunOutcome CopySystemFiles(std::string_view folderBase, bool includeCodeBook, const RunView& view) {
  const std::string_view P = folderBase;
  const std::string_view S = drive::kSystemFolder;
  // Copy's source is the system folder, so the total is taken from it.
  BlockCopy copy(ByteTotal(S), view.showProgress);
  // The space check comes before any write. NoRoom carries no failed file.
  if (!HasRoomFor(P, copy.ByteTotal())) return {RunResult::NoRoom, {}};

  view.showStatus("Copying WheelSets");
  // A failed Copy leaves in place the targets it has already written.
  if (!copy.CopyWheelSets(S, P)) return Failed(copy);
  for (const RecordFile& file : kRecordFiles) {
    view.showStatus(file.copying);
    if (!copy.CopyInBlocks(file.systemPath, In(P, NameOf(file.systemPath)), file.blockSize, true))
      return Failed(copy);
  }
  if (!copy.CopySystemName(drive::kSysnameDat, In(P, NameOf(drive::kSysnameDat)), kCopiedNameChars))
    return Failed(copy);

  // The code book is copied only when asked for and present. The address book is never copied by
  // this run.
  if (includeCodeBook && drive::CanOpenForReading(drive::kCodeBookDat)) {
    view.showStatus("Copying Code Book");
    if (!copy.CopyInBlocks(drive::kCodeBookDat, In(P, NameOf(drive::kCodeBookDat)),
                           CodeBookRecord::kSize, false))
      return Failed(copy);
  }

  records::AppendLogEntry("System Transferred");
  return {};
}

}  // namespace corvane::system
