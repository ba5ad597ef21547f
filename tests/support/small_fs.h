// A small tmpfs mounted over a folder for one test, unmounted when it goes: the real thing
// where a full disk or another file system matters (tests run as root, where a read-only
// folder stops nobody).
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::filesystem::path& at, const char* size = "64k") : at_(at) {
    std::filesystem::create_directories(at);
    const std::string options = std::string("size=") + size + ",mode=0700";
    if (::mount("corvane-test", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      reason_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }

  // Leaves no byte free.
  void Fill() const { FillLeaving(0); }
  // Fills the file system, then gives back `bytes` (whole pages of it count on a tmpfs).
  void FillLeaving(std::size_t bytes) const {
    const std::string filler = (at_ / ".filler").string();
    std::FILE* file = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::setvbuf(file, nullptr, _IONBF, 0);
    const char byte = 'x';
    long written = 0;
    while (std::fwrite(&byte, 1, 1, file) == 1) ++written;
    std::fclose(file);
    ASSERT_GE(written, static_cast<long>(bytes));
    ASSERT_EQ(::truncate(filler.c_str(), written - static_cast<long>(bytes)), 0);
  }
  // Whatever the folder holds besides the filler (no half-written file may stay behind).
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(at_))
      if (entry.path().filename() != ".filler") out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace corvane::test

// Where mounting is refused the test says why and is skipped.
#define MOUNT_OR_SKIP(var, ...)                      \
  ::corvane::test::SmallFileSystem var(__VA_ARGS__); \
  if (!var.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << var.Reason()
