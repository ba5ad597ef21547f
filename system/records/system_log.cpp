/*
 * Builds 60-byte log records and appends them to the system log. The record is always encoded
 * before the file is opened.
 */
#include "system/records/system_log.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/text.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"

namespace corvane::records {

Bytes EncodeLogRecord(std::string_view message, const core::LocalDateTime& when) {
  // Starting from all blanks pads a short message to its 40-byte field.
  Bytes rec(kLogRecordSize, ' ');
  // A message longer than its field is cut there, never inside a character, and blank-padded.
  const std::string_view field = core::CutUtf8(message, 40);
  std::copy(field.begin(), field.end(), rec.begin());
  char stamp[32];
  // Each remainder keeps a field within its width, so the stamp is 19 characters long. It fills
  // bytes 40 to 58, and byte 59 holds the NUL.
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d", when.month % 100,
                when.day % 100, when.year % 10000, when.hour % 100, when.minute % 100,
                when.second % 100);
  std::copy_n(stamp, 19, rec.begin() + 40);
  rec[59] = 0;
  return rec;
}

void AppendLogEntry(std::string_view message) {
  Bytes rec = EncodeLogRecord(message, core::Now());
  drive::File f(drive::kLogDat, drive::OpenMode::Update);
  if (!f) return;
  std::int64_t size = f.Size();
  if (size < 0) return;
  // Rounds down to a record boundary. A 130-byte file is written at byte 120, so the 10-byte
  // partial record is overwritten.
  f.WriteAt(size - size % static_cast<std::int64_t>(kLogRecordSize), rec);
}

}  // namespace corvane::records
