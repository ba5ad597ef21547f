// The installation itself, without windows: the folders of an installation on drive C, the
// record of where it was made from, and the copies from the installation medium into the
// ftp folder. Every file is taken from the medium folder plus its name.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::installer {

// Files of the medium, by the names they keep in the ftp folder.
inline constexpr std::string_view kSiblingProgram = "tolm";
inline constexpr std::string_view kMainProgram = "corvane";
// The medium's list of the main program's run-time files (shared libraries, the window
// system's plugin and the file telling the libraries where the plugin lies), one name a
// line, in the order they are copied. The medium script writes it.
inline constexpr std::string_view kRuntimeList = "runtime.lst";
extern const std::array<std::string_view, 40> kHelpFiles;

// Stage texts of the status line.
inline constexpr std::string_view kCreatingDirectories = "Creating Directories";
inline constexpr std::string_view kCopyingApplications = "Copying Applications";
inline constexpr std::string_view kCopyingSystemFiles = "Copying System Files";
inline constexpr std::string_view kCopyingHelpFiles = "Copying Help Files";

// What the installation came to: empty when it ran through, else a message naming what
// failed. Only a folder that cannot be made and a main program that was not copied end it;
// every other file that is missing or cannot be copied is passed over. A file of the medium
// that fails to read (a damaged disc) ends it too, naming the file.
struct InstallOutcome {
  std::string failure;
  bool Done() const { return failure.empty(); }
};

// Runs the installation from `sourceFolder` (a Windows path); `status` is told each stage.
InstallOutcome InstallFiles(std::string_view sourceFolder,
                            const std::function<void(std::string_view)>& status);

// The names of a run-time list, in order. A name must stay inside the folder it is copied
// to: names that are absolute or climb out ("..") are dropped, and so are blank lines.
std::vector<std::string> ParseRuntimeList(std::string_view text);

// Copies one file byte for byte. The copy goes to a temporary file beside the target that
// then replaces it, so a program that runs from the target keeps running and a failed copy
// leaves the old file whole. The owner may run the copy when the original could be run.
bool CopyWholeFile(std::string_view fromWin, std::string_view toWin);

// Starts a program in `folderWin` without waiting for it; false when it could not start.
bool StartInFolder(std::string_view programWin, std::string_view folderWin);

}  // namespace corvane::installer
