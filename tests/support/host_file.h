// A file of this machine read whole, in one go: read a character at a time, the large files
// of the transfer tests took most of those tests' time in the unoptimised test build. A file
// that cannot be read gives nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace corvane::test {

template <typename Container = std::vector<std::uint8_t>>
Container ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  Container out;
  if (!in.seekg(0, std::ios::end)) return out;
  const std::streamoff size = in.tellg();
  if (size <= 0 || !in.seekg(0)) return out;
  out.resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), size);
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

}  // namespace corvane::test
