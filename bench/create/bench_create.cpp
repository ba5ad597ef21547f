// Time to generate and write a whole key set: the largest one the window accepts
// (99 wheel sets, 9999 schemes and parameter records of each kind) and the one of the
// window's activation values (20 wheel sets, 1000 of each record), on a drive C of its own.
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/known_paths.h"
#include "system/key_generation.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Timing {
  double wall;
  double cpu;
};

// Median of three runs, each into an emptied system folder.
Timing Measure(const system::CreateSettings& settings) {
  std::vector<Timing> runs;
  for (int i = 0; i < 3; ++i) {
    const fs::path folder = drive::HostPath(drive::kSystemFolder);
    fs::remove_all(folder);
    fs::create_directories(folder);
    system::RandomSource random;
    std::int64_t lastDone = 0;
    system::CreateCallbacks callbacks;
    callbacks.Progress = [&lastDone](std::int64_t done, std::int64_t) { lastDone = done; };
    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    const system::CreateResult result = system::GenerateKeySet(settings, random, callbacks);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall0;
    const double cpu = CpuSeconds() - cpu0;
    if (!result.Ok) {
      std::fprintf(stderr, "could not write %s\n", result.FailedFile.c_str());
      std::exit(1);
    }
    runs.push_back({wall.count(), cpu});
  }
  std::sort(runs.begin(), runs.end(),
            [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
  return runs[1];
}

system::CreateSettings Settings(int wheelSets, int records) {
  system::CreateSettings s;
  s.SystemName = "Bench";
  s.WheelSets = wheelSets;
  s.Prefix = "Jw";
  s.Passes = 1;
  s.Schemes = s.TextRecords = s.BinaryRecords = records;
  // The widest ranges draw the most numbers.
  s.TextTriggerRange = s.BinaryTriggerRange = system::kRangeHigh;
  s.TextKeyRange = s.BinaryKeyRange = system::kRangeHigh;
  return s;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "corvane-bench-create-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  ::setenv("CORVANE_DRIVE_C", root.c_str(), 1);

  const Timing largest = Measure(Settings(system::kMaxWheelSets, system::kMaxRecords));
  const Timing defaults = Measure(Settings(20, 1000));
  std::printf("create_largest_s: %.3f s\n", largest.wall);
  std::printf("create_largest_cpu_s: %.3f s\n", largest.cpu);
  std::printf("create_defaults_s: %.3f s\n", defaults.wall);
  std::printf("create_defaults_cpu_s: %.3f s\n", defaults.cpu);

  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
