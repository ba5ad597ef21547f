// The remote listing as the FTP window reads it: raw lines kept in server order, and the
// folder and file names taken from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The raw lines of the last remote listing, in server order (the window's hidden memo; other
// commands read it again, Dir Stats writes it out).
struct ListingMemo {
  std::vector<std::string> Lines;
  void Clear() { Lines.clear(); }
  void Append(std::string line) { Lines.push_back(std::move(line)); }
};

// The name a listing line gives: the text after its last blank, counting only blanks after
// the first character; nothing when there is no such blank. A name holding blanks therefore
// gives its last word (the listing cannot tell a name's blanks from the columns' own).
std::optional<std::string> ListingName(std::string_view line);

struct ParsedListing {
  std::vector<std::string> Folders;  // from lines beginning 'd', in listing order
  std::vector<std::string> Files;    // from lines beginning '-', in listing order
};

// Lines beginning with '-' are files and with 'd' folders (case matters); every other line
// (links, "total", other listing styles) gives nothing.
ParsedListing ParseListing(const std::vector<std::string>& lines);

}  // namespace corvane
