#include "platform/drive/drive.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "platform/core/text.h"
#include "platform/drive/known_paths.h"

namespace fs = std::filesystem;

namespace corvane::drive {
namespace {

std::function<std::int64_t(int)>& DiskFreeOverride() {
  static std::function<std::int64_t(int)> query;
  return query;
}

// The entry of `folder` whose name matches `name` without regard to case (the exact name
// wins when it exists); nothing when no entry matches.
std::optional<std::string> ResolveComponent(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder / name, ec))) return name;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    if (core::EqualNoCase(entry, name)) return entry;
  }
  return std::nullopt;
}

}  // namespace

std::vector<char> Drives() {
  return {'c', 'z'};
}

fs::path DriveRoot(char letter) {
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'c': {
      if (const char* env = std::getenv("CORVANE_DRIVE_C"); env && *env) return fs::path(env);
      const char* home = std::getenv("HOME");
      return fs::path(home && *home ? home : "/") / ".local/share/corvane/drive_c";
    }
    case 'z':
      return fs::path("/");
    default:
      return {};
  }
}

fs::path HostPath(std::string_view win) {
  char letter = 'c';
  if (win.size() >= 2 && win[1] == ':' && std::isalpha(static_cast<unsigned char>(win[0]))) {
    letter = win[0];
    win.remove_prefix(2);
  }
  const fs::path root = DriveRoot(letter);
  if (root.empty()) return {};
  fs::path host = root;

  std::size_t pos = 0;
  bool resolving = true;  // once a component is missing, nothing below it can exist
  while (pos <= win.size()) {
    std::size_t end = win.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = win.size();
    std::string part(win.substr(pos, end - pos));
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (host != root) host = host.parent_path();
      continue;
    }
    // A name nothing matches is kept as written, and so is everything below it.
    std::optional<std::string> found;
    if (resolving) found = ResolveComponent(host, part);
    resolving = found.has_value();
    host /= found ? *found : part;
  }
  return host;
}

std::string WinPathOnDrive(char letter, const fs::path& hostPath) {
  // Without a trailing separator, so that a folder and its root compare by their names.
  auto trimmed = [](const fs::path& p) {
    fs::path out = p.lexically_normal();
    if (out.has_relative_path() && !out.has_filename()) out = out.parent_path();
    return out;
  };
  std::string out{static_cast<char>(std::toupper(static_cast<unsigned char>(letter))), ':'};
  for (const auto& part : trimmed(hostPath).lexically_relative(trimmed(DriveRoot(letter)))) {
    std::string s = part.string();
    if (s.empty() || s == ".") continue;
    out += '\\';
    out += s;
  }
  if (out.size() == 2) out += '\\';
  return out;
}

std::string WinPath(const fs::path& hostPath) {
  const fs::path p = hostPath.lexically_normal();
  const auto rel = p.lexically_relative(DriveRoot('c').lexically_normal());
  return WinPathOnDrive(!rel.empty() && *rel.begin() != ".." ? 'C' : 'Z', p);
}

std::string JoinWin(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  out += name;
  return out;
}

std::int64_t DiskFree(int driveNumber) {
  if (auto& q = DiskFreeOverride()) return q(driveNumber);
  char letter = driveNumber == 0 ? 'c' : static_cast<char>('a' + driveNumber - 1);
  if (driveNumber < 0 || driveNumber > 26) return -1;
  fs::path root = DriveRoot(letter);
  if (root.empty()) return -1;
  struct statvfs st {};
  if (::statvfs(root.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

void SetDiskFreeForTests(std::function<std::int64_t(int)> query) {
  DiskFreeOverride() = std::move(query);
}

bool EnsureDriveC() {
  const fs::path root = DriveRoot('c');
  std::error_code ec;
  if (fs::is_directory(root, ec)) return true;
  // The folders above it are the user's ordinary data folders; drive C itself holds the key
  // set and is the user's alone.
  fs::create_directories(root.parent_path(), ec);
  return ::mkdir(root.c_str(), 0700) == 0 || fs::is_directory(root, ec);
}

bool EnsureInstallFolders() {
  bool ok = EnsureDriveC();
  for (std::string_view folder :
       {kQuorixFolder, kFtpFolder, kSystemFolder, kTmpFolder, kHelpFolder}) {
    fs::path host = HostPath(folder);
    std::error_code ec;
    if (!fs::is_directory(host, ec)) {
      fs::create_directories(host, ec);
      if (ec) {
        ok = false;
        continue;
      }
    }
    // Only the quorix folders themselves are narrowed; drive C's own folder is left alone.
    if (::chmod(host.c_str(), 0700) != 0) ok = false;
  }
  return ok;
}

}  // namespace corvane::drive
