#include "installer/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>

#include <cerrno>
#include <filesystem>

#include "platform/core/text.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/qtcore/qt_string.h"

namespace fs = std::filesystem;

namespace corvane::installer {

const std::array<std::string_view, 40> kHelpFiles = {
    "define.gif",  "main.gif",    "norl2r.gif",   "encl2r.gif",  "norr2l.gif", "decr2l.gif",
    "locopts.gif", "remopts.gif", "sysopts.gif",  "rldisex.gif", "select.gif", "menu.gif",
    "menu1.gif",   "menu2.gif",   "menu3.gif",    "menu4.gif",   "menu5.gif",  "menu6.gif",
    "menu7.gif",   "menu8.gif",   "menu9.gif",    "menu10.gif",  "edit1.gif",  "edit2.gif",
    "edit3.gif",   "edit4.gif",   "edit5.gif",    "edit6.gif",   "edit7.gif",  "edit8.gif",
    "edit9.gif",   "editor.gif",  "edcrypt.gif",  "img09.gif",   "img14.gif",  "ftpdown.htm",
    "ftphelp.htm", "ftpsys.htm",  "ftpintro.htm", "ftpmain.htm",
};

namespace {

// A folder as the user reads it in a message: without the closing back slash.
std::string Shown(std::string_view folder) {
  if (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
  return std::string(folder);
}

// Makes a folder; one that exists already passes.
bool EnsureFolder(std::string_view winPath) {
  return drive::MakeFolder(winPath) || drive::IsFolder(winPath);
}

std::string FolderFailure(std::string_view folder) {
  return "The folder " + Shown(folder) +
         " could not be created. The installation was not completed.";
}

// Makes a folder below the ftp folder for a run-time file. Something that stands at its place
// and is no folder of its own (a link, wherever it leads) is taken away first, so that no copy
// is written through it.
bool EnsureOwnFolder(std::string_view winPath) {
  fs::path host = drive::HostPath(winPath);
  std::error_code ec;
  fs::file_status st = fs::symlink_status(host, ec);
  if (fs::is_symlink(st) && !fs::remove(host, ec)) return false;
  return EnsureFolder(winPath) && fs::is_directory(fs::symlink_status(host, ec));
}

enum class Copied { Done, NotOnMedium, Failed };

// Copies a file of the medium into the ftp folder under the same name, making the folders
// its name holds below the ftp folder when the medium has the file.
Copied CopyFromMedium(std::string_view sourceFolder, std::string_view name) {
  std::string source = drive::JoinWin(sourceFolder, name);
  if (!drive::FileExists(source)) return Copied::NotOnMedium;
  for (std::size_t slash = name.find('/'); slash != std::string_view::npos;
       slash = name.find('/', slash + 1)) {
    if (!EnsureOwnFolder(drive::JoinWin(drive::kFtpFolder, name.substr(0, slash))))
      return Copied::Failed;
  }
  return CopyWholeFile(source, drive::JoinWin(drive::kFtpFolder, name)) ? Copied::Done
                                                                        : Copied::Failed;
}

// A file the medium holds and that could not be written leaves an installation that would
// not run: it ends the installation, and the user is told which file it was.
std::string CopyFailure(std::string_view what, std::string_view name,
                        std::string_view sourceFolder) {
  return std::string(what) + std::string(name) + " could not be copied from " +
         Shown(sourceFolder) + " to " + Shown(drive::kFtpFolder) +
         ". The installation was not completed.";
}

// The ftp folder's own data folders, which hold the user's key set, sites, code book, edits
// and address book: no file of a medium is ever copied into them.
bool InUserDataFolder(std::string_view name) {
  std::string_view first = name.substr(0, name.find('/'));
  for (std::string_view folder : {"system", "tmp", "nick"}) {
    if (core::EqualNoCase(first, folder)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> ParseRuntimeList(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) continue;
    // Each part of the name must be a plain name: nothing absolute, no way up, and no back
    // slash, which the drive layer would take as a separator too.
    bool plain = line.find('\\') == std::string_view::npos;
    std::string_view rest = line;
    while (plain) {
      std::size_t slash = rest.find('/');
      std::string_view part = rest.substr(0, slash);
      plain =
          !part.empty() && part != "." && part != ".." && part.find(':') == std::string_view::npos;
      if (slash == std::string_view::npos) break;
      rest = rest.substr(slash + 1);
    }
    if (plain && !InUserDataFolder(line)) names.emplace_back(line);
  }
  return names;
}

bool CopyWholeFile(std::string_view fromWin, std::string_view toWin) {
  fs::path from = drive::HostPath(fromWin);
  fs::path to = drive::HostPath(toWin);
  if (from.empty() || to.empty() || !to.has_filename()) return false;
  drive::File in(fromWin, drive::OpenMode::Read);
  struct stat st {};
  if (!in || ::fstat(in.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode)) return false;

  // Owner-only like every file of the installation; programs stay runnable.
  const mode_t mode = 0600 | ((st.st_mode & 0111) ? 0100 : 0);
  drive::WholeFileWriter out(toWin);
  if (!out) return false;
  bool ok = ::fchmod(out.Out().Descriptor(), mode) == 0;
  std::uint8_t buf[1 << 16];
  std::int64_t copied = 0;
  while (ok) {
    std::size_t n = in.Read(buf);
    if (n == 0) break;
    ok = out.Out().Write(std::span<const std::uint8_t>(buf, n));
    copied += static_cast<std::int64_t>(n);
  }
  // Only a copy read to the original's end, and as long as it, counts.
  return ok && !in.ReadFailed() && copied == st.st_size && out.Commit();
}

bool StartInFolder(std::string_view programWin, std::string_view folderWin) {
  QString program = qtcore::ToQ(drive::HostPath(programWin).string());
  QString folder = qtcore::ToQ(drive::HostPath(folderWin).string());
  return QProcess::startDetached(program, {}, folder);
}

namespace {

InstallOutcome InstallFrom(std::string_view sourceFolder,
                           const std::function<void(std::string_view)>& status) {
  status(kCreatingDirectories);
  if (!EnsureFolder(drive::kQuorixFolder)) return {FolderFailure(drive::kQuorixFolder)};
  // Where the installation came from, for the user's own reference; nothing depends on it.
  (void)drive::WriteWholeFile(drive::kCdromDrv, std::string(sourceFolder) + "\r\n");
  for (std::string_view folder :
       {drive::kFtpFolder, drive::kSystemFolder, drive::kTmpFolder, drive::kHelpFolder}) {
    if (!EnsureFolder(folder)) return {FolderFailure(folder)};
  }

  status(kCopyingApplications);
  if (CopyFromMedium(sourceFolder, kSiblingProgram) == Copied::Failed)
    return {CopyFailure("The program ", kSiblingProgram, sourceFolder)};
  // Without the main program there is nothing installed, whatever else was copied.
  if (CopyFromMedium(sourceFolder, kMainProgram) != Copied::Done)
    return {CopyFailure("The program ", kMainProgram, sourceFolder)};

  // A file the medium lacks is passed over; one it has must arrive whole.
  status(kCopyingSystemFiles);
  if (auto list = drive::ReadWholeFile(drive::JoinWin(sourceFolder, kRuntimeList))) {
    std::string_view text(reinterpret_cast<const char*>(list->data()), list->size());
    for (const std::string& name : ParseRuntimeList(text)) {
      if (CopyFromMedium(sourceFolder, name) == Copied::Failed)
        return {CopyFailure("The file ", name, sourceFolder)};
    }
  }

  status(kCopyingHelpFiles);
  for (std::string_view name : kHelpFiles) {
    if (CopyFromMedium(sourceFolder, name) == Copied::Failed)
      return {CopyFailure("The file ", name, sourceFolder)};
  }

  status("");
  std::string sibling = drive::JoinWin(drive::kFtpFolder, kSiblingProgram);
  // The sibling program is not part of every medium; its start is not looked at.
  if (drive::FileExists(sibling)) (void)StartInFolder(sibling, drive::kFtpFolder);
  return {};
}

}  // namespace

InstallOutcome InstallFiles(std::string_view sourceFolder,
                            const std::function<void(std::string_view)>& status) {
  try {
    return InstallFrom(sourceFolder, status);
  } catch (const drive::ReadError& e) {
    return {std::string(e.what()) + ". The installation was not completed."};
  }
}

}  // namespace corvane::installer
