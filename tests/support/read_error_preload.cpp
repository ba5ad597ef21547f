// Loaded with LD_PRELOAD under a test program: reads of one file fail with EIO after a given
// number of bytes, as they do on a disk with a bad sector. Armed by two environment variables,
// read at every call so that a test arms and disarms it around the operation it looks at:
//   CORVANE_READ_ERROR_FILE   the host path of the file (any spelling that resolves to it)
//   CORVANE_READ_ERROR_AFTER  how many bytes from the file's start still read (default 0)
// Every other file reads as usual.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// The number of bytes that still read when `fd` is the armed file; -1 when it is not.
long long Limit(int fd) {
  const char* file = ::getenv("CORVANE_READ_ERROR_FILE");
  if (file == nullptr || *file == '\0') return -1;
  char wanted[PATH_MAX];
  if (::realpath(file, wanted) == nullptr) return -1;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char actual[PATH_MAX];
  const ssize_t n = ::readlink(link, actual, sizeof actual - 1);
  if (n < 0) return -1;
  actual[n] = '\0';
  if (::strcmp(actual, wanted) != 0) return -1;
  const char* after = ::getenv("CORVANE_READ_ERROR_AFTER");
  return after != nullptr ? ::atoll(after) : 0;
}

// How many of `count` bytes at `offset` may be read; -1 (with errno EIO) when none.
ssize_t Allowed(long long limit, off_t offset, size_t count) {
  if (limit < 0 || offset < 0) return static_cast<ssize_t>(count);
  if (offset >= limit) {
    errno = EIO;
    return -1;
  }
  const long long left = limit - offset;
  return static_cast<ssize_t>(static_cast<long long>(count) < left ? count : left);
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buf, size_t count) {
  static const ReadFn real = Next<ReadFn>("read");
  const long long limit = Limit(fd);
  if (limit < 0) return real(fd, buf, count);
  const ssize_t allowed = Allowed(limit, ::lseek(fd, 0, SEEK_CUR), count);
  if (allowed < 0) return -1;
  return real(fd, buf, static_cast<size_t>(allowed));
}

ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  static const PreadFn real = Next<PreadFn>("pread");
  const ssize_t allowed = Allowed(Limit(fd), offset, count);
  if (allowed < 0) return -1;
  return real(fd, buf, static_cast<size_t>(allowed), offset);
}

ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
  static const PreadFn real = Next<PreadFn>("pread64");
  const ssize_t allowed = Allowed(Limit(fd), offset, count);
  if (allowed < 0) return -1;
  return real(fd, buf, static_cast<size_t>(allowed), offset);
}

}  // extern "C"
