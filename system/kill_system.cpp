/*
 * Destroys the installed key set after the user confirms: each key file is overwritten record by
 * record with a filler, flushed and then removed, and every path that could not be cleared is
 * collected in `left` and named to the user at the end. The wheel-set names are read from k1.dat
 * before k1.dat itself is overwritten, because the wheel files' paths come from those names.
 * Remove calls the shared BeforeRemove hook, which only SetBeforeRemoveForTests sets, just before
 * each removal.
 */
#include "system/kill_system.h"

#include <string>
#include <vector>

#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/code_book.h"
#include "system/records/key_records.h"
#include "system/records/system_log.h"
#include "system/records/system_present.h"

namespace corvane::system {
namespace {

std::function<void(std::string_view)>& BeforeRemove() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

bool SomethingAt(std::string_view winPath) {
  return drive::FileExists(winPath) || drive::IsFolder(winPath);
}

// Removes a file; true when nothing is left at its path.
bool Remove(std::string_view winPath) {
  if (!SomethingAt(winPath)) return true;
  if (auto& hook = BeforeRemove()) hook(winPath);
  // A failed RemoveFile still counts as success when nothing is left at the path afterwards.
  return drive::RemoveFile(winPath) || !SomethingAt(winPath);
}

// A wheel-set name from k1.dat becomes part of a path: one with a folder separator could
// reach files outside the system folder, so its wheel files are not touched.
bool IsPlainName(const std::string& name) {
  return name.find('\\') == std::string::npos && name.find('/') == std::string::npos;
}

}  // namespace

void SetBeforeRemoveForTests(std::function<void(std::string_view)> hook) {
  BeforeRemove() = std::move(hook);
}

bool WipeRecordsInPlace(std::string_view winPath, std::size_t recordSize, char filler) {
  if (!SomethingAt(winPath)) return true;
  drive::File file(winPath, drive::OpenMode::Update);
  if (!file) return false;
  std::int64_t size = file.Size();
  // A negative size means the size could not be read; a zero recordSize would divide by zero in
  // the next line.
  if (size < 0 || recordSize == 0) return false;
  // Rounded down to whole records: a 250-byte file with 104-byte records gets 208 bytes
  // overwritten and its last 42 left as they are.
  std::size_t whole = static_cast<std::size_t>(size) / recordSize * recordSize;
  records::Bytes fill(whole, static_cast<std::uint8_t>(filler));
  bool ok = file.WriteAt(0, fill) && file.Sync();
  // Close runs even after a failed write, and its own failure also makes the result false; the
  // file is removed only after a full overwrite.
  ok = file.Close() && ok;
  return ok && Remove(winPath);
}

void KillSystemFiles(bool appendLogRecord) {
  if (!records::IsSystemPresent()) {
    core::MessageBox("No System Files are currently present in your system.", "System Not in Place",
                     core::MB_OK);
    return;
  }
  // Only Yes goes on; No, Cancel or closing the box leaves every file untouched.
  if (core::MessageBox("You must have a backup of your System Files before Killing them.  If you "
                       "have not used the Copy system option for this system, you should do it "
                       "before you take this option.  Do you wish to Kill the System Files?",
                       "Are you Sure?", core::MB_YESNOCANCEL) != core::IDYES)
    return;

  std::vector<std::string> left;
  {
    // Scoped so that the hourglass is gone before the result messages appear.
    core::HourGlass wait;
    auto wipe = [&left](std::string_view path, std::size_t recordSize, char filler) {
      if (!WipeRecordsInPlace(path, recordSize, filler)) left.emplace_back(path);
    };

    auto names = records::ReadWheelSetNames();
    drive::File k1(drive::kK1Dat, drive::OpenMode::Update);
    // When k1.dat cannot be opened, the wheel files are still wiped below, but k1.dat is reported
    // as left.
    bool k1Wiped = k1.IsOpen();
    const records::Bytes marks(records::WheelSetRecord::kSize,
                               static_cast<std::uint8_t>(kWheelSetNameFiller));
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (IsPlainName(names[i])) {
        wipe(records::TextWheelFile(names[i]), records::kTextAlphabetSize, kKeyFiller);
        wipe(records::BinaryWheelFile(names[i]), records::kBinaryAlphabetSize, kKeyFiller);
      }
      // Record i sits at i * 8 bytes and is overwritten with the name filler even when its name
      // was not plain; after one failed write the later ones are skipped by the short-circuit.
      k1Wiped = k1Wiped && k1.WriteAt(static_cast<std::int64_t>(i * marks.size()), marks);
    }
    k1Wiped = k1Wiped && k1.Sync();
    k1Wiped = k1.Close() && k1Wiped;
    // k1.dat is removed only when every record write, the flush and the close all succeeded.
    if (!k1Wiped || !Remove(drive::kK1Dat)) left.emplace_back(drive::kK1Dat);

    wipe(drive::kK2Dat, records::SchemeRecord::kSize, kKeyFiller);
    wipe(drive::kK3Txt, records::ParameterRecord::kSize, kKeyFiller);
    wipe(drive::kK3Bin, records::ParameterRecord::kSize, kKeyFiller);
    // The system name is no key material: removed without overwriting.
    if (!Remove(drive::kSysnameDat)) left.emplace_back(drive::kSysnameDat);
    // A readable code book is wiped; one that exists but cannot be opened for reading is reported
    // as left; an absent one is passed over.
    if (drive::CanOpenForReading(drive::kCodeBookDat)) {
      wipe(drive::kCodeBookDat, CodeBookRecord::kSize, kCodeBookFiller);
    } else if (drive::FileExists(drive::kCodeBookDat)) {
      left.emplace_back(drive::kCodeBookDat);
    }

    // Logged only when every file is gone.
    if (appendLogRecord && left.empty()) records::AppendLogEntry("System Killed");
  }

  if (left.empty()) {
    core::MessageBox(
        "System Files have been Killed.  You must either create a new system or "
        "perform a Restore before any cryptions can take place.",
        "System Files Killed", core::MB_OK);
    return;
  }
  std::string text =
      "The System Files could not all be Killed.  These files could not be overwritten or "
      "removed and are still in place:\n";
  // Each remaining path goes on its own line under the explanation.
  for (const auto& path : left) text += "\n" + path;
  core::MessageBox(text, "System Files Not Killed", core::MB_OK);
}

}  // namespace corvane::system
