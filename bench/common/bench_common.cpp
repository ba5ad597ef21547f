/*
 * Implements the shared benchmark helpers: BenchDrive picks a base folder (CORVANE_BENCH_DIR, else
 * /dev/shm when it exists, else the system temp folder), makes a unique folder there, points
 * CORVANE_DRIVE_C at it and creates the drive's folders; its destructor deletes that folder. Other
 * helpers time work, summarise rounds, read /proc and statfs, and capture shell output. Require,
 * which most of them call, ends the process on any failure.
 */
#include "bench/common/bench_common.h"

#include <errno.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/drive/drive.h"
#include "platform/drive/file.h"

namespace corvane::bench {

namespace fs = std::filesystem;

BenchDrive::BenchDrive() {
  base_ = fs::temp_directory_path();
  if (const char* dir = std::getenv("CORVANE_BENCH_DIR"))
    base_ = dir;
  else if (fs::is_directory("/dev/shm"))
    base_ = "/dev/shm";
  std::string root = (base_ / "corvane-bench-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in root's own buffer, so root holds the real folder name
  // afterwards.
  Require(::mkdtemp(root.data()) != nullptr, "temporary folder");
  root_ = root;
  ::setenv("CORVANE_DRIVE_C", root.c_str(), 1);
  Require(drive::EnsureInstallFolders() && drive::MakeFolder("c:\\bench"), "folders");
}

BenchDrive::~BenchDrive() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(root_, ec);
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintSpread(const std::string& figure, std::vector<double> values, const char* unit) {
  if (values.empty()) return;
  // Sorting gives min, max and median: with four values {1,2,3,4}, index 2 prints 3, the upper
  // middle.
  std::sort(values.begin(), values.end());
  std::printf("%s: %.3f %s (min %.3f, max %.3f, %zu rounds)\n", figure.c_str(),
              values[values.size() / 2], unit, values.front(), values.back(), values.size());
  std::fflush(stdout);
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> out;
  // Only the shorter length is paired; a zero in b gives infinity.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) out.push_back(a[i] / b[i]);
  return out;
}

int Rounds(int fallback, int least) {
  const char* r = std::getenv("CORVANE_BENCH_ROUNDS");
  // A non-numeric value parses as 0 and is raised to `least`.
  return std::max(least, r && *r ? std::atoi(r) : fallback);
}

std::int64_t DiskBytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value)
    if (key == "write_bytes:") return value;
  // Reached only when no write_bytes: line was read.
  Require(false, "/proc/self/io");
  return 0;
}

bool InMemory(const fs::path& path) {
  struct statfs info {};
  Require(::statfs(path.c_str(), &info) == 0, "statfs");
  return info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC;
}

std::string Output(const std::string& command, const char* what) {
  FILE* pipe = ::popen(command.c_str(), "r");
  Require(pipe != nullptr, what);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  Require(::pclose(pipe) == 0, what);
  return out;
}

int ReportBox(std::string_view text, std::string_view caption, int flags) {
  std::fprintf(stderr, "box: %.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
  // Every flag set other than MB_OK is answered IDYES.
  return flags == core::MB_OK ? core::IDOK : core::IDYES;
}

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s failed\n", program_invocation_short_name, what);
  std::exit(1);
}

}  // namespace corvane::bench
