// Kill System: destroys the installed key set together with the code book. Every whole record
// is overwritten with a filler and flushed to the disk before its file is removed, so that the
// filler, not the key, is what the disk keeps.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace corvane::system {

inline constexpr char kKeyFiller = '@';
inline constexpr char kWheelSetNameFiller = '#';
inline constexpr char kCodeBookFiller = 'B';

// The whole operation with its own messages: refuses without an installed system, asks the
// user, wipes and removes every file of the key set and the code book, and tells the user
// the outcome, naming any file that is left. `appendLogRecord` appends "System Killed" to the
// system log once everything is gone (the message window's command does).
void KillSystemFiles(bool appendLogRecord);

// Overwrites every whole record of `recordSize` bytes with `filler` (a trailing partial record
// is left), flushes the file to the disk, closes it and removes it. A missing file is passed
// over. True when nothing is left at the path; a file that could not be overwritten is not
// removed, so that it is not left unwiped where no one sees it.
bool WipeRecordsInPlace(std::string_view winPath, std::size_t recordSize, char filler);

// Tests only: called with each file's path just before Kill System removes it.
void SetBeforeRemoveForTests(std::function<void(std::string_view winPath)> hook);

}  // namespace corvane::system
