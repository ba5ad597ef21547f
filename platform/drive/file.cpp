#include "platform/drive/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "platform/core/text.h"
#include "platform/drive/drive.h"

namespace fs = std::filesystem;

namespace corvane::drive {

File::File(std::string_view winPath, OpenMode mode) {
  fs::path host = HostPath(winPath);
  if (host.empty()) return;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read:
      flags |= O_RDONLY;
      break;
    case OpenMode::CreateReplace:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::Update:
      flags |= O_RDWR | O_CREAT;
      break;
  }
  do {
    fd_ = ::open(host.c_str(), flags, 0600);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ >= 0) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {  // a folder is no file
      ::close(fd_);
      fd_ = -1;
    }
  }
}

File::~File() {
  Close();
}

File::File(File&& other) noexcept
    : fd_(other.fd_),
      behind_(other.behind_),
      readErrno_(other.readErrno_),
      writeErrno_(other.writeErrno_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    behind_ = other.behind_;
    readErrno_ = other.readErrno_;
    writeErrno_ = other.writeErrno_;
    other.fd_ = -1;
  }
  return *this;
}

std::int64_t File::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

std::int64_t File::SizeToRead() const {
  const std::int64_t size = Size();
  if (size != 0) return size;
  std::uint8_t first = 0;
  return ReadAt(0, std::span<std::uint8_t>(&first, 1)) == 0 ? 0 : -1;
}

std::size_t File::ReadAt(std::int64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (fd_ >= 0 && done < out.size()) {
    ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readErrno_ = errno;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool File::WriteAt(std::int64_t offset, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < data.size()) {
    ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return WriteFailed(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  if (fd_ >= 0) Written(offset + static_cast<std::int64_t>(done));
  return fd_ >= 0;
}

std::size_t File::Read(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (fd_ >= 0 && readErrno_ == 0 && done < out.size()) {
    ssize_t n = ::read(fd_, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readErrno_ = errno;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool File::Write(std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < data.size()) {
    ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return WriteFailed(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  if (fd_ >= 0 && behind_ >= 0) Written(::lseek(fd_, 0, SEEK_CUR));
  return fd_ >= 0;
}

bool File::Write(std::string_view text) {
  return Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                             text.size()));
}

bool File::WriteFailed(int errorNumber) {
  writeErrno_ = errorNumber;
  return false;
}

void File::Written(std::int64_t end) {
  // Large steps keep the calls rare, and are small enough that the disk starts early. The
  // request starts the writing and does not wait for it to end; an error of the disk shows
  // at the Sync that follows.
  constexpr std::int64_t kStep = std::int64_t{8} << 20;
  if (behind_ < 0 || end - behind_ < kStep) return;
  ::sync_file_range(fd_, behind_, end - behind_, SYNC_FILE_RANGE_WRITE);
  behind_ = end;
}

bool File::Sync() {
  if (fd_ < 0) return false;
  return ::fsync(fd_) == 0 || WriteFailed(errno);
}

bool File::Close() {
  if (fd_ < 0) return true;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 || WriteFailed(errno);
}

std::string CannotReadText(std::string_view winPath) {
  return "Cannot read file \"" + std::string(winPath) + "\"";
}

ReadError::ReadError(std::string_view winPath) : std::runtime_error(CannotReadText(winPath)) {}

std::string CannotWriteText(std::string_view winPath, int errorNumber) {
  std::string words = "Cannot write " + std::string(winPath);
  if (errorNumber != 0) words += ": " + SystemReasonText(errorNumber);
  return words + ".";
}

std::string SystemReasonText(int errorNumber) {
  switch (errorNumber) {
    case 0:
      return {};
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOSPC:
    case EDQUOT:
      return "no space left on the disk";
    case EROFS:
      return "the disk is read-only";
    case ENOENT:
    case ENOTDIR:
      return "the folder does not exist";
    case EISDIR:
      return "a folder stands in its place";
    case EIO:
      return "the disk failed";
    case EFBIG:
      return "the file is too large for the disk";
    default: {
      std::string words = std::strerror(errorNumber);
      if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] += 'a' - 'A';
      return words;
    }
  }
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::string_view winPath) {
  File f(winPath, OpenMode::Read);
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::int64_t size = f.Size();
  if (size > 0) data.reserve(static_cast<std::size_t>(size));
  std::uint8_t buf[65536];
  for (;;) {
    std::size_t n = f.Read(buf);
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
  }
  if (f.ReadFailed()) throw ReadError(winPath);
  return data;
}

std::optional<std::string> ReadFirstLine(std::string_view winPath, std::size_t maxChars) {
  File f(winPath, OpenMode::Read);
  if (!f) return std::nullopt;
  // A few bytes past the limit show whether a character runs across it; it is then left out.
  const std::size_t readable = maxChars + 3;
  std::string line;
  std::uint8_t buf[512];
  std::int64_t offset = 0;
  bool ended = false;
  while (!ended && line.size() < readable) {
    std::size_t n = f.ReadAt(offset, buf);
    if (f.ReadFailed()) throw ReadError(winPath);
    if (n == 0) break;
    offset += static_cast<std::int64_t>(n);
    for (std::size_t i = 0; i < n && line.size() < readable; ++i) {
      if (buf[i] == '\n' || buf[i] == '\r') {
        ended = true;
        break;
      }
      line.push_back(static_cast<char>(buf[i]));
    }
  }
  line.resize(core::CutUtf8(line, maxChars).size());
  return line;
}

namespace {

// The permission bits a new file of the user's gets: what the umask leaves of 0666.
mode_t UsualNewFileMode() {
  mode_t mask = 022;
  FILE* status = std::fopen("/proc/self/status", "re");
  if (status) {
    char line[256];
    unsigned value = 0;
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

// Freeing a large file's blocks, which the rename that drops its last link does, takes tens
// of milliseconds, more on a busy machine, on the thread that renames: for a download, the
// window's, which must keep repainting. So a large file about to be replaced is held open
// across the rename and let go on a thread of its own, where it is freed.
class ReplacedFile {
 public:
  explicit ReplacedFile(const std::string& path) {
    constexpr off_t kLarge = off_t{8} << 20;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        st.st_size >= kLarge)
      fd_ = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  }
  ~ReplacedFile() {
    if (fd_ < 0) return;
    try {
      std::thread([fd = fd_] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
      ::close(fd_);  // no thread to be had: freed here, late rather than never
    }
  }
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

 private:
  int fd_ = -1;
};

// Puts the temporary in place of the target. A rename over a file makes the usual Linux file
// system write the new file's data out there and then, as a guard for programs that skip the
// flush: for a file not flushed on purpose, a working file made again at will, that is a
// second or more per GiB on the renaming thread, and a disk kept busy meanwhile. Such a file
// is swapped with the target instead, and the old one goes: the data stays in memory until
// the system writes it in its own time, and the target is never missing meanwhile.
bool PutInPlace(const std::string& temp, const std::string& target, bool durable) {
  struct stat st {};
  if (!durable && ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp.c_str());  // the old file, under the temporary's name now
    return true;
  }
  return ::rename(temp.c_str(), target.c_str()) == 0;
}

}  // namespace

WholeFileWriter::WholeFileWriter(std::string_view winPath, bool durable, NewFileMode mode)
    : WholeFileWriter(OnHost{HostPath(winPath)}, durable, mode) {}

namespace {

// A random part for a temporary's name, when the plain name is taken.
std::string RandomPart() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t value = generator();
  std::string out(12, '0');
  for (char& c : out) {
    c = kHex[value & 15];
    value >>= 4;
  }
  return out;
}

}  // namespace

WholeFileWriter::WholeFileWriter(OnHost host, bool durable, NewFileMode mode)
    : durable_(durable), mode_(mode) {
  const fs::path& target = host.path;
  if (target.empty() || !target.has_filename()) {
    errno_ = ENOENT;
    return;
  }
  // Writers are made on more than one thread at once.
  static std::atomic<std::uint64_t> counter{0};
  // A short name of its own, not the target's name lengthened: a target whose name has the
  // longest length a folder allows still gets a temporary beside it. A run killed before it
  // could remove its temporary leaves the name taken, and a later run may well have the same
  // process number (in a container, every start has): a name that is taken gives way to one
  // with a random part, never to a failure.
  const std::string stem = ".~" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  constexpr int kTries = 64;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    fs::path temp =
        target.parent_path() / (stem + (attempt == 0 ? "" : "-" + RandomPart()) + ".part");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      errno_ = errno;
      if (errno_ == EEXIST) continue;
      return;
    }
    errno_ = 0;
    file_ = File::Adopt(fd);
    // A durable file is on its way to the disk while it is written: the flush before the
    // rename waits for its last steps only.
    if (durable_) file_.WriteBehind();
    target_ = target.string();
    temp_ = temp.string();
    return;
  }
}

int WholeFileWriter::Errno() const {
  return errno_ != 0 ? errno_ : file_.WriteErrno();
}

WholeFileWriter::~WholeFileWriter() {
  file_.Close();
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool WholeFileWriter::Commit() {
  if (!file_ || committed_) return false;
  bool ok = true;
  if (mode_ == NewFileMode::Usual) {
    // A replaced file keeps its mode; a new one gets the user's usual mode.
    struct stat st {};
    const mode_t wanted = ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                              ? (st.st_mode & 07777)
                              : UsualNewFileMode();
    ok = ::fchmod(file_.Descriptor(), wanted) == 0;
  }
  if (!ok) errno_ = errno;
  ok = ok && (!durable_ || file_.Sync());
  ok = file_.Close() && ok;
  if (!ok) return false;
  ReplacedFile replaced(target_);
  if (!PutInPlace(temp_, target_, durable_)) {
    errno_ = errno;
    return false;
  }
  committed_ = true;
  return true;
}

bool WriteWholeFile(std::string_view winPath, std::span<const std::uint8_t> data, int* error) {
  WholeFileWriter out(winPath);
  const bool written = out && out.Out().Write(data) && out.Commit();
  if (error) *error = written ? 0 : out.Errno();
  return written;
}

bool WriteWholeFile(std::string_view winPath, std::string_view text, int* error) {
  return WriteWholeFile(winPath,
                        std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                        error);
}

bool FileExists(std::string_view winPath) {
  std::error_code ec;
  return fs::is_regular_file(HostPath(winPath), ec);
}

bool IsFolder(std::string_view winPath) {
  std::error_code ec;
  return fs::is_directory(HostPath(winPath), ec);
}

bool CanOpenForReading(std::string_view winPath) {
  return File(winPath, OpenMode::Read).IsOpen();
}

bool IsSpecialFile(std::string_view winPath) {
  const fs::path host = HostPath(winPath);
  struct stat st {};
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
         !S_ISDIR(st.st_mode);
}

bool RemoveFile(std::string_view winPath) {
  fs::path p = HostPath(winPath);
  return !p.empty() && ::unlink(p.c_str()) == 0;
}

bool RenameFile(std::string_view fromWin, std::string_view toWin) {
  fs::path from = HostPath(fromWin);
  fs::path to = HostPath(toWin);
  return !from.empty() && !to.empty() && ::rename(from.c_str(), to.c_str()) == 0;
}

bool MakeFolder(std::string_view winPath, NewFileMode mode) {
  fs::path p = HostPath(winPath);
  // The kernel takes the umask off the mode asked for.
  return !p.empty() && ::mkdir(p.c_str(), mode == NewFileMode::Usual ? 0777 : 0700) == 0;
}

}  // namespace corvane::drive
