#include "editor/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"

namespace fs = std::filesystem;

namespace corvane::editor {

namespace {

using Bytes = std::span<const std::uint8_t>;

enum class Replaced { Done, Failed, NotLikeTheOld };

// A new file beside the old one, with the old one's owner, group and mode, renamed over it.
// NotLikeTheOld when no such file can be made there, before anything is written.
Replaced ReplaceWhole(const fs::path& target, const struct stat& old, Bytes bytes) {
  drive::WholeFileWriter out(drive::WholeFileWriter::OnHost{target});
  if (!out) return Replaced::NotLikeTheOld;
  const int fd = out.Out().Descriptor();
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 || ::fchmod(fd, old.st_mode & 07777) != 0)
    return Replaced::NotLikeTheOld;
  return out.Out().Write(bytes) && out.Commit() ? Replaced::Done : Replaced::Failed;
}

// A copy of the old contents kept on the disk while the file is written in place, in the
// program's own tmp folder (the file's folder may be closed to the user); removed when done.
class SafeCopy {
 public:
  explicit SafeCopy(Bytes old) {
    std::string pattern = (drive::HostPath(drive::kTmpFolder) / "~save-XXXXXX").string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return;
    drive::File file = drive::File::Adopt(fd);
    path_ = pattern;
    kept_ = file.Write(old) && file.Sync() && file.Close();
  }
  ~SafeCopy() {
    if (!path_.empty() && !keep_) ::unlink(path_.c_str());
  }
  SafeCopy(const SafeCopy&) = delete;
  SafeCopy& operator=(const SafeCopy&) = delete;
  bool Kept() const { return kept_; }
  // The old contents could not be put back: the copy stays where it is.
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
  bool keep_ = false;
};

bool WriteAll(drive::File& file, Bytes bytes) {
  return file.WriteAt(0, bytes) &&
         ::ftruncate(file.Descriptor(), static_cast<off_t>(bytes.size())) == 0 && file.Sync();
}

// The same file (inode) takes the new contents, so that every name and attribute stays.
bool WriteInPlace(const fs::path& target, Bytes bytes) {
  const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  drive::File file = drive::File::Adopt(fd);
  std::vector<std::uint8_t> old(static_cast<std::size_t>(std::max<std::int64_t>(file.Size(), 0)));
  if (file.ReadAt(0, old) != old.size() || file.ReadFailed()) return false;
  SafeCopy copy(old);
  if (!copy.Kept()) return false;
  if (WriteAll(file, bytes)) return file.Close();
  if (!WriteAll(file, old)) copy.Keep();
  return false;
}

// Where a link that names no file yet leads: its target, followed through further links.
fs::path EndOfLinks(fs::path path) {
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(path, ec); ++hops) {
    const fs::path link = fs::read_symlink(path, ec);
    if (ec) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

// A new file, owner-only like every file the program makes.
bool WriteNew(const fs::path& target, Bytes bytes) {
  drive::WholeFileWriter out(drive::WholeFileWriter::OnHost{target});
  return out && out.Out().Write(bytes) && out.Commit();
}

}  // namespace

bool SaveEditedFile(std::string_view winPath, Bytes bytes) {
  const fs::path named = drive::HostPath(winPath);
  if (named.empty()) return false;
  // A link is followed to its document: the document takes the text, the link stays a link.
  std::error_code ec;
  const fs::path target = fs::canonical(named, ec);
  struct stat old {};
  if (ec || ::stat(target.c_str(), &old) != 0) return WriteNew(EndOfLinks(named), bytes);
  if (!S_ISREG(old.st_mode)) return false;
  // The file's own permission decides, for whoever runs the program.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
  if (old.st_nlink == 1) {
    const Replaced replaced = ReplaceWhole(target, old, bytes);
    if (replaced != Replaced::NotLikeTheOld) return replaced == Replaced::Done;
  }
  return WriteInPlace(target, bytes);
}

}  // namespace corvane::editor
