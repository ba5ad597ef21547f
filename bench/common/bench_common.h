// What the benchmark programs share: a drive C of their own in a temporary folder, the time a
// piece of work takes, and the exit of a program whose work failed (a figure from a failed run
// would mean nothing).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/ui.h"

namespace corvane::bench {

// Drive C in a fresh folder, in memory (tmpfs) where the machine has it, so that the figures
// are the program's and not the disk's write-back; CORVANE_BENCH_DIR chooses another folder.
// The program's folders and c:\bench exist; the whole drive goes with the object.
class BenchDrive {
 public:
  BenchDrive();
  ~BenchDrive();
  BenchDrive(const BenchDrive&) = delete;
  BenchDrive& operator=(const BenchDrive&) = delete;

  // The folder the drive was made in, for the figures' heading.
  const std::filesystem::path& Base() const { return base_; }
  // The drive's own folder (the host path of c:\).
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path base_;
  std::filesystem::path root_;
};

// Wall-clock seconds that `work` takes.
double Seconds(const std::function<void()>& work);

// Prints a figure measured over several rounds: "figure: median unit (min .., max .., N
// rounds)".
void PrintSpread(const std::string& figure, std::vector<double> values, const char* unit);

// Per round: a[i] / b[i] (a time over another gives the second's speed relative to the first).
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b);

// CORVANE_BENCH_ROUNDS, or `fallback`; at least `least`.
int Rounds(int fallback, int least = 1);

// Bytes this process has had written to storage so far (write_bytes of /proc/self/io: the
// pages it dirtied on a disk; nothing for files in memory).
std::int64_t DiskBytesWritten();

// True when `path` lies on a file system in memory (tmpfs, ramfs).
bool InMemory(const std::filesystem::path& path);

// Runs a shell command and returns what it printed on standard output; ends the program with
// "<what> failed" when it does not exit with 0.
std::string Output(const std::string& command, const char* what);

// A box the program shows, written to standard error (a benchmark has no one to answer it)
// and answered OK or Yes, so that a run goes on to its end.
int ReportBox(std::string_view text, std::string_view caption, int flags);

// A user interface whose boxes go to standard error, for benchmarks without windows.
class ConsoleUi : public core::UserInterface {
 public:
  int MessageBox(std::string_view text, std::string_view caption, int flags) override {
    return ReportBox(text, caption, flags);
  }
  void SetCursor(core::Cursor) override {}
  core::Cursor CurrentCursor() const override { return core::Cursor::Default; }
};

// Ends the program with "<program>: <what> failed" when `ok` is false.
void Require(bool ok, const char* what);

}  // namespace corvane::bench
