// The remote listing as the FTP window reads it: raw lines kept in server order, each line read
// by its fields, and the folder and file names taken from them.
#pragma once

#include <cstdint>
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

// One entry of a Unix long-format listing line, the way `ls -l` and the FTP servers that copy it
// write one: kind and permissions, links, owner, group, size, date, name.
struct ListingEntry {
  char Kind = '-';         // the line's first character: '-' file, 'd' folder, 'l' link, ...
  std::uint64_t Size = 0;  // bytes
  std::string Date;        // "Mon dd hh:mm" or "Mon dd  yyyy", always 12 characters
  std::string Name;        // everything after the date, blanks included; a link's own name
};

// Reads a listing line by its fields rather than by character positions, since servers place
// their columns differently and widen them for large sizes. The owner and group may be names
// or numbers and the group may be missing; the name is everything after the one blank that
// follows the date, so leading, inner and trailing blanks stay part of it. A link's
// "name -> target" gives the name. Nothing when the line is not of this form ("total N",
// other listing styles, a line without a name).
std::optional<ListingEntry> ReadListingLine(std::string_view line);

// The "total N" line that `ls -l` style listings may begin with: it names no entry.
bool IsListingTotal(std::string_view line);

// The name a line gives when it cannot be read by its fields: the text after its last blank,
// counting only blanks after the first character; nothing when there is no such blank.
std::optional<std::string> ListingName(std::string_view line);

struct ParsedListing {
  std::vector<std::string> Folders;  // from lines beginning 'd', in listing order
  std::vector<std::string> Files;    // from lines beginning '-', in listing order
};

// Lines beginning with '-' are files and with 'd' folders (case matters); every other line
// (links, "total", other listing styles) gives nothing. A line read by its fields gives its
// whole name; any other '-' or 'd' line still gives the text after its last blank, so that
// nothing a server lists goes missing.
ParsedListing ParseListing(const std::vector<std::string>& lines);

}  // namespace corvane
