// Arms the read-error library (read_error_preload.cpp, preloaded into the programs that use
// this) for one file while the object lives: reads of that file fail with EIO after `bytes`.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace corvane::test {

class ReadErrorAfter {
 public:
  ReadErrorAfter(const std::filesystem::path& hostFile, std::size_t bytes) {
    ::setenv("CORVANE_READ_ERROR_AFTER", std::to_string(bytes).c_str(), 1);
    ::setenv("CORVANE_READ_ERROR_FILE", hostFile.c_str(), 1);
  }
  ~ReadErrorAfter() {
    ::unsetenv("CORVANE_READ_ERROR_FILE");
    ::unsetenv("CORVANE_READ_ERROR_AFTER");
  }
  ReadErrorAfter(const ReadErrorAfter&) = delete;
  ReadErrorAfter& operator=(const ReadErrorAfter&) = delete;

  // Whether the library is in the program at all (CTest preloads it for these programs).
  static bool Loaded() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "corvane_read_error") != nullptr;
  }
};

}  // namespace corvane::test
