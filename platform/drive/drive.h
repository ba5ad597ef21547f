// Windows-style paths on a Linux file system.
//
// The program names every file as a Windows path ("c:\quorix\ftp\system\k1.dat").
// Drive C is a folder of the host ($CORVANE_DRIVE_C, else ~/.local/share/corvane/drive_c);
// drive Z is the host root, so any folder of the machine can be reached. Each component
// resolves without regard to case against what exists; a component that does not exist is
// taken as written, so new files and folders are created with the case the program gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::drive {

// The drives the program offers, as lower-case letters in order ("c", "z").
std::vector<char> Drives();

// Host folder of a drive letter (either case); empty for a drive that is not mapped.
std::filesystem::path DriveRoot(char letter);

// The host path a Windows path names. A path without a drive letter is taken on drive C.
// An unmapped drive gives an empty path, which no file operation can open.
std::filesystem::path HostPath(std::string_view winPath);

// The Windows form of a host path: "C:\..." below drive C's folder, otherwise "Z:\...".
// Folders are written without a trailing separator except a drive's root ("C:\").
std::string WinPath(const std::filesystem::path& hostPath);
// The Windows form of a host path on the drive named, which holds it: "X:\..." with X in
// capitals and each name as `hostPath` has it.
std::string WinPathOnDrive(char letter, const std::filesystem::path& hostPath);

// Joins a folder and a name with exactly one back slash between them.
std::string JoinWin(std::string_view folder, std::string_view name);

// Free bytes on a drive: 0 is the current drive (C), 1 is A, 3 is C, 26 is Z.
// -1 for a drive that is not mapped or cannot be asked.
std::int64_t DiskFree(int driveNumber);

// Lets tests stand in for the file system's free space. An empty function restores statvfs.
void SetDiskFreeForTests(std::function<std::int64_t(int)> query);

// Creates drive C's folder, owner-only, when it does not exist yet (a new user's first run).
bool EnsureDriveC();

// Creates the folders an installation has (ftp, system, tmp, help), owner-only.
// Returns false when one of them could not be created.
bool EnsureInstallFolders();

}  // namespace corvane::drive
