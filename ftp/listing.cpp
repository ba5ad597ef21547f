#include "ftp/listing.h"

namespace corvane {

std::optional<std::string> ListingName(std::string_view line) {
  if (line.size() < 2) return std::nullopt;
  size_t blank = line.find_last_of(' ');
  if (blank == std::string_view::npos || blank == 0) return std::nullopt;
  return std::string(line.substr(blank + 1));
}

ParsedListing ParseListing(const std::vector<std::string>& lines) {
  ParsedListing out;
  for (const auto& line : lines) {
    if (line.empty() || (line[0] != '-' && line[0] != 'd')) continue;
    auto name = ListingName(line);
    if (!name) continue;
    (line[0] == 'd' ? out.Folders : out.Files).push_back(std::move(*name));
  }
  return out;
}

}  // namespace corvane
