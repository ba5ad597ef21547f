// The names the drive layer's next whole-file writers in a folder would give their
// temporaries first, for a test that leaves files there as a run killed before it removed
// its temporaries does when its process number comes again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive/file.h"

namespace corvane::test {

inline std::vector<std::filesystem::path> NextTemporaries(const std::filesystem::path& folder,
                                                          int count) {
  drive::WholeFileWriter probe(drive::WholeFileWriter::OnHost{folder / "probe"});
  const std::string name = std::filesystem::path(probe.TemporaryPath()).filename();  // .~PID-N.part
  const std::size_t dash = name.rfind('-');
  const long last = std::stol(name.substr(dash + 1));
  std::vector<std::filesystem::path> out;
  for (int i = 1; i <= count; ++i)
    out.push_back(folder / (name.substr(0, dash + 1) + std::to_string(last + i) + ".part"));
  return out;
}

}  // namespace corvane::test
