#include "bench/common/bench_common.h"

#include <errno.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
  Require(::mkdtemp(root.data()) != nullptr, "temporary folder");
  root_ = root;
  ::setenv("CORVANE_DRIVE_C", root.c_str(), 1);
  Require(drive::EnsureInstallFolders() && drive::MakeFolder("c:\\bench"), "folders");
}

BenchDrive::~BenchDrive() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintSpread(const std::string& figure, std::vector<double> values, const char* unit) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  std::printf("%s: %.3f %s (min %.3f, max %.3f, %zu rounds)\n", figure.c_str(),
              values[values.size() / 2], unit, values.front(), values.back(), values.size());
  std::fflush(stdout);
}

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s failed\n", program_invocation_short_name, what);
  std::exit(1);
}

}  // namespace corvane::bench
