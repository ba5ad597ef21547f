// The file a download is written into before it replaces its target: a new file of a unique
// name in the target's folder, created exclusively (so never a user's file, never through a
// planted link), and removed unless the download completes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::ftp {

class PartFile {
 public:
  // Creates the file beside `target` (a host path); throws FtpError when it cannot.
  explicit PartFile(const std::filesystem::path& target);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // False once any write failed (a full disk, say); later writes are skipped.
  bool Write(const char* data, std::size_t size);
  std::int64_t Written() const { return written_; }
  // Closes the file and renames it over the target; false (and the file removed) when the
  // writes, the close or the rename failed.
  bool Commit();
  const std::filesystem::path& Path() const { return path_; }

 private:
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool ok_ = true;
  bool done_ = false;
  std::int64_t written_ = 0;
};

}  // namespace corvane::ftp
