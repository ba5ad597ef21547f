// A fresh drive C in a temporary folder for one test, with the folders an installation
// has. The clock and free-space seams are reset when it goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::test {

class TempDriveC {
 public:
  explicit TempDriveC(bool installFolders = true);
  ~TempDriveC();
  TempDriveC(const TempDriveC&) = delete;
  TempDriveC& operator=(const TempDriveC&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // Host path of a Windows path on this drive.
  std::filesystem::path Host(std::string_view winPath) const;
  void Write(std::string_view winPath, std::string_view content) const;
  void Write(std::string_view winPath, const std::vector<std::uint8_t>& content) const;
  std::vector<std::uint8_t> Read(std::string_view winPath) const;
  std::string ReadText(std::string_view winPath) const;
  bool Exists(std::string_view winPath) const;

 private:
  std::filesystem::path root_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace corvane::test
