/*
 * Creates a uniquely named folder under the system temporary folder and points CORVANE_DRIVE_C at
 * it, saving any earlier value, so that drive::HostPath resolves Windows paths inside it.
 * Destruction resets the clock and free-space seams, removes the folder, and restores or unsets
 * the variable. The file helpers map each Windows path through HostPath and read or write the host
 * file directly, without going through the code under test.
 */
#include "tests/support/temp_drive.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "platform/core/clock.h"
#include "platform/drive/drive.h"
#include "tests/support/host_file.h"

namespace fs = std::filesystem;

namespace corvane::test {

TempDriveC::TempDriveC(bool installFolders) {
  if (const char* prev = std::getenv("CORVANE_DRIVE_C")) {
    previous_ = prev;
    hadPrevious_ = true;
  }
  std::string pattern = (fs::temp_directory_path() / "corvane-drive-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so the pattern has to live in a writable buffer; it
  // creates the folder with mode 0700.
  char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("cannot create a temporary drive C");
  root_ = made;
  ::setenv("CORVANE_DRIVE_C", root_.c_str(), 1);
  // The variable is set before EnsureInstallFolders runs, so the installation folders are created
  // in the new drive and not in an earlier one.
  if (installFolders && !drive::EnsureInstallFolders())
    throw std::runtime_error("cannot create the installation folders");
}

TempDriveC::~TempDriveC() {
  core::SetClockForTests({});
  drive::SetDiskFreeForTests({});
  std::error_code ec;
  // Folders a test made read-only must become writable again to be removed.
  for (auto it = fs::recursive_directory_iterator(root_, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // A folder that cannot be read ends the walk; remove_all below still removes whatever it can
    // reach.
    if (ec) break;
    if (it->is_directory(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
  if (hadPrevious_) {
    ::setenv("CORVANE_DRIVE_C", previous_.c_str(), 1);
  } else {
    ::unsetenv("CORVANE_DRIVE_C");
  }
}

fs::path TempDriveC::Host(std::string_view winPath) const {
  return drive::HostPath(winPath);
}

void TempDriveC::Write(std::string_view winPath, std::string_view content) const {
  fs::path p = Host(winPath);
  // Missing parent folders are created, so a test can place a file anywhere on the drive in one
  // call.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

void TempDriveC::Write(std::string_view winPath, const std::vector<std::uint8_t>& content) const {
  Write(winPath, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::vector<std::uint8_t> TempDriveC::Read(std::string_view winPath) const {
  return ReadHostFile(Host(winPath));
}

std::string TempDriveC::ReadText(std::string_view winPath) const {
  auto bytes = Read(winPath);
  return {bytes.begin(), bytes.end()};
}

bool TempDriveC::Exists(std::string_view winPath) const {
  std::error_code ec;
  return fs::exists(Host(winPath), ec);
}

}  // namespace corvane::test
