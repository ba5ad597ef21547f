// The system log, c:\quorix\ftp\system\log.dat: 60-byte records of key-set events and
// message encryptions. Nobody reads it; a record that cannot be written is lost silently.
#pragma once

#include <string_view>

#include "platform/core/clock.h"
#include "system/records/record_file.h"

namespace corvane::records {

inline constexpr std::size_t kLogRecordSize = 60;

// The record for a message at a moment: the message blank-padded or cut to 40 characters,
// "MM/DD/YYYY hh:mm:ss", a NUL.
Bytes EncodeLogRecord(std::string_view message, const core::LocalDateTime& when);

// Appends one record stamped with the local date and time. A file ending in a partial
// record has that partial record overwritten.
void AppendLogEntry(std::string_view message);

}  // namespace corvane::records
