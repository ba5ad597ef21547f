// The remote listing as the FTP window reads it: raw lines kept in server order, each line read
// by its fields, and the folder and file names taken from them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ftp {

struct ParsedListing;

// The raw lines of the last remote listing, in server order (the window's hidden memo; other
// commands read it again, Dir Stats writes it out). A folder of a million entries is a million
// lines: each is kept once, in large blocks of text, not as a string of its own. Each line is
// read for the name it gives as it is added, while the rest of the listing is still on its way.
class ListingMemo {
 public:
  ListingMemo() = default;
  ListingMemo(std::initializer_list<std::string_view> lines);
  // Not explicit: wherever lines are expected, lines as strings will do.
  ListingMemo(const std::vector<std::string>& lines);
  // The memo moved from is left empty.
  ListingMemo(ListingMemo&& other) noexcept;
  ListingMemo& operator=(ListingMemo&& other) noexcept;
  ListingMemo(const ListingMemo& other);
  ListingMemo& operator=(const ListingMemo& other);

  void Clear();
  void Append(std::string_view line);
  std::size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  // Valid until the memo is cleared or destroyed; moving the memo keeps it valid.
  std::string_view operator[](std::size_t i) const { return lines_[i]; }
  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }
  // A copy of the lines, as strings.
  std::vector<std::string> Lines() const;
  // The name a file or folder line gives (see ParseListing); nothing for any other line.
  std::optional<std::string_view> EntryName(std::size_t i) const;

 private:
  static constexpr std::uint32_t kNoName = UINT32_MAX;
  static constexpr std::size_t kBlockSize = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t blockUsed_ = kBlockSize;  // of the last block
  std::size_t blockCapacity_ = kBlockSize;
  std::vector<std::string_view> lines_;
  std::vector<std::uint32_t> nameBegins_;  // where each line's name begins, or kNoName
  std::size_t folders_ = 0;                // lines that name a folder
  std::size_t files_ = 0;                  // lines that name a file

  friend ParsedListing ParseListing(const ListingMemo& lines);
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
  std::vector<std::string_view> Folders;  // from lines beginning 'd', in listing order
  std::vector<std::string_view> Files;    // from lines beginning '-', in listing order
};

// Lines beginning with '-' are files and with 'd' folders (case matters); every other line
// (links, "total", other listing styles) gives nothing. A line read by its fields gives its
// whole name; any other '-' or 'd' line still gives the text after its last blank, so that
// nothing a server lists goes missing. The names are views into the memo's lines.
ParsedListing ParseListing(const ListingMemo& lines);
ParsedListing ParseListing(ListingMemo&& lines) = delete;

}  // namespace corvane::ftp
