// What the benchmark programs share: a drive C of their own in a temporary folder, the time a
// piece of work takes, and the exit of a program whose work failed (a figure from a failed run
// would mean nothing).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// Ends the program with "<program>: <what> failed" when `ok` is false.
void Require(bool ok, const char* what);

}  // namespace corvane::bench
