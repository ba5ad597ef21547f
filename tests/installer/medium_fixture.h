// What the installer tests share: a fake installation medium of small files in a folder of
// its own, the current folder set for the life of an object, and a read-only mount.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "installer/install.h"
#include "platform/drive/drive.h"
#include "tests/support/host_file.h"
#include "tests/support/pattern.h"

namespace corvane::test {

namespace fs = std::filesystem;

inline void WriteHostFile(const fs::path& path, std::string_view content, bool runnable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  fs::permissions(path, runnable ? fs::perms(0755) : fs::perms(0644));
}

inline void WriteHostFile(const fs::path& path, const std::vector<std::uint8_t>& bytes,
                          bool runnable = false) {
  WriteHostFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                runnable);
}

// Run-time files a medium lists, one of them in a folder of its own.
inline const std::vector<std::string> kRuntimeNames = {"libQt6Core.so.6", "libsodium.so.23",
                                                       "platforms/libqxcb.so", "qt.conf"};

// A medium in a temporary folder. The sibling program, when asked for, is a script that
// writes its process number where it runs and then stays running, so a test can see where
// it was started and that nobody waited for it.
class FakeMedium {
 public:
  struct Content {
    bool sibling = false;
    bool mainProgram = true;
    bool runtimeList = true;
    std::vector<std::string> runtimeFiles = kRuntimeNames;  // present on the medium
    std::size_t helpFiles = installer::kHelpFiles.size();   // the first n of the list
  };

  FakeMedium() : FakeMedium(Content{}) {}
  explicit FakeMedium(const Content& content, int seed = 1) {
    std::string pattern = (fs::temp_directory_path() / "corvane-medium-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a medium folder");
    root_ = pattern;
    Fill(content, seed);
  }
  ~FakeMedium() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  FakeMedium(const FakeMedium&) = delete;
  FakeMedium& operator=(const FakeMedium&) = delete;

  // Writes the medium's files; a later call with another seed gives other contents.
  void Fill(const Content& content, int seed) {
    files_.clear();
    if (content.sibling) {
      Put(std::string(installer::kSiblingProgram),
          "#!/bin/sh\necho $$ > tolm.pid.part && mv tolm.pid.part tolm.pid\nexec sleep 600\n",
          true);
    }
    if (content.mainProgram) Put(std::string(installer::kMainProgram), Bytes(3000, seed), true);
    std::string list;
    for (const std::string& name : kRuntimeNames) list += name + "\n";
    if (content.runtimeList) WriteHostFile(root_ / installer::kRuntimeList, list);
    int n = 0;
    for (const std::string& name : content.runtimeFiles) {
      ++n;
      // Without the list the files lie on the medium but are no part of the installation.
      Put(name, Bytes(700 + 31 * n, seed + n), false, content.runtimeList);
    }
    for (std::size_t i = 0; i < content.helpFiles; ++i)
      Put(std::string(installer::kHelpFiles[i]), Bytes(50 + i, seed + 100 + static_cast<int>(i)));
  }

  const fs::path& Root() const { return root_; }
  std::string Win() const { return drive::WinPath(root_); }
  // Every file of the medium that the installation copies, by its name.
  const std::vector<std::string>& Files() const { return files_; }
  std::vector<std::uint8_t> Read(const std::string& name) const {
    return ReadHostFile(root_ / name);
  }

 private:
  static std::string Bytes(std::size_t size, int seed) {
    auto b = Pattern(size, seed);
    return {b.begin(), b.end()};
  }
  void Put(const std::string& name, const std::string& content, bool runnable = false,
           bool installed = true) {
    WriteHostFile(root_ / name, content, runnable);
    if (installed) files_.push_back(name);
  }

  fs::path root_;
  std::vector<std::string> files_;
};

// The process's current folder for the life of the object.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() {
    std::error_code ec;
    fs::current_path(previous_, ec);
  }

 private:
  fs::path previous_;
};

// A small read-only file system mounted over a folder (needs root); Mounted() tells whether
// that was possible here.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                       "size=64k,mode=0755") == 0;
  }
  ~ReadOnlyMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

}  // namespace corvane::test
