/*
 * Writes a download into a new file beside its target, then either renames it over the target or
 * removes it. The constructor draws the file's name, Write appends to it, and Commit, or else the
 * destructor, ends it exactly once, as done_ records.
 */
#include "platform/ftpclient/part_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ftpclient/nmftp.h"

namespace corvane::ftp {

PartFile::PartFile(const std::filesystem::path& target) : target_(target) {
  // mkostemps creates with O_CREAT | O_EXCL: an existing name, a link included, is never
  // opened, and another name is drawn instead.
  std::string pattern = target.string() + ".XXXXXX.part";
  // The 5 keeps the five-character ".part" suffix after the six X's, which mkostemps replaces in
  // place in pattern's buffer; path_ then takes the drawn name.
  fd_ = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
  if (fd_ < 0)
    throw FtpError(0, "Cannot create a file in the folder of " + target.string() + ": " +
                          std::strerror(errno));
  path_ = pattern;
}

PartFile::~PartFile() {
  // A PartFile destroyed without Commit, an exception unwinding a download included, removes its
  // file.
  if (!done_) Discard();
}

bool PartFile::Write(const char* data, std::size_t size) {
  while (ok_ && size > 0) {
    ssize_t n = ::write(fd_, data, size);
    // A write interrupted by a signal is retried with the same data.
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes makes no progress, so it counts as a failure rather than looping
    // forever.
    if (n <= 0) {
      ok_ = false;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    written_ += n;
  }
  return ok_;
}

bool PartFile::Commit() {
  done_ = true;
  bool closed = ::close(fd_) == 0;
  fd_ = -1;
  // The file is closed even after a failed write; it is renamed only when the writes, the close
  // and the rename all succeed.
  if (ok_ && closed && ::rename(path_.c_str(), target_.c_str()) == 0) return true;
  ::unlink(path_.c_str());
  return false;
}

void PartFile::Discard() {
  done_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(path_.c_str());
}

}  // namespace corvane::ftp
