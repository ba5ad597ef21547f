#include "ftp/listing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

namespace corvane::ftp {

namespace {

struct Token {
  std::size_t Begin;
  std::size_t End;  // one past the last character
};

// The blank-separated fields of a line, read as far as they are asked for (the fields of a
// name need not be), into a vector kept by the thread: a listing of a million lines is read
// without a million allocations.
class Tokens {
 public:
  explicit Tokens(std::string_view line) : line_(line) { tokens_.clear(); }
  // Whether the line has `count` fields, reading on as needed.
  bool Has(std::size_t count) {
    while (tokens_.size() < count && next_ < line_.size()) {
      while (next_ < line_.size() && line_[next_] == ' ') ++next_;
      if (next_ == line_.size()) break;
      const std::size_t begin = next_;
      while (next_ < line_.size() && line_[next_] != ' ') ++next_;
      tokens_.push_back({begin, next_});
    }
    return tokens_.size() >= count;
  }
  const Token& operator[](std::size_t i) const { return tokens_[i]; }
  std::string_view Field(std::size_t i) const {
    return line_.substr(tokens_[i].Begin, tokens_[i].End - tokens_[i].Begin);
  }

 private:
  std::string_view line_;
  std::size_t next_ = 0;
  static thread_local std::vector<Token> tokens_;
};

thread_local std::vector<Token> Tokens::tokens_;

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-rw-r--r--", "drwxr-xr-x", "lrwxrwxrwx", with an access-list mark ('+', '@', '.') allowed
// after the nine permission characters.
bool IsModeField(std::string_view field) {
  if (field.size() == 11 && std::string_view("+@.").find(field[10]) != std::string_view::npos)
    field.remove_suffix(1);
  if (field.size() != 10) return false;
  if (std::string_view("-dlbcps").find(field[0]) == std::string_view::npos) return false;
  static constexpr std::array<bool, 256> kPermission = [] {
    std::array<bool, 256> table{};
    for (char c : std::string_view("rwxsStTlL-")) table[static_cast<unsigned char>(c)] = true;
    return table;
  }();
  return std::all_of(field.begin() + 1, field.end(),
                     [](char c) { return kPermission[static_cast<unsigned char>(c)]; });
}

bool IsMonth(std::string_view field) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return std::find(kMonths.begin(), kMonths.end(), field) != kMonths.end();
}

bool IsDay(std::string_view field) {
  if (field.size() > 2 || !AllDigits(field)) return false;
  int day = 0;
  for (char c : field) day = day * 10 + (c - '0');
  return day >= 1 && day <= 31;
}

// "hh:mm" (or "h:mm") for this half year's entries, "yyyy" for older ones.
bool IsTimeOrYear(std::string_view field) {
  if (field.size() == 4 && AllDigits(field)) return true;
  const std::size_t colon = field.find(':');
  if (colon == std::string_view::npos) return false;
  return (colon == 1 || colon == 2) && AllDigits(field.substr(0, colon)) &&
         field.size() == colon + 3 && AllDigits(field.substr(colon + 1));
}

std::string RightAligned(std::string_view text, std::size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out += text;
  return out;
}

// A link's own name out of "name -> target". Either side may hold " -> " itself; the size a
// server lists for a link is its target's length, which finds the arrow that separates them.
// Where the size does not fit, the first arrow does.
std::string_view LinkName(std::string_view nameAndTarget, std::uint64_t size) {
  constexpr std::string_view kArrow = " -> ";
  if (size < nameAndTarget.size() && nameAndTarget.size() - size >= kArrow.size()) {
    const std::size_t arrow = nameAndTarget.size() - size - kArrow.size();
    if (arrow > 0 && nameAndTarget.substr(arrow, kArrow.size()) == kArrow)
      return nameAndTarget.substr(0, arrow);
  }
  return nameAndTarget.substr(0, nameAndTarget.find(kArrow));
}

// A line read by its fields, as views into it.
struct Fields {
  char Kind;
  std::uint64_t Size;
  std::string_view Month, Day, TimeOrYear;
  std::string_view Name;
};

std::optional<Fields> ReadFields(std::string_view line) {
  Tokens tokens(line);
  auto field = [&](std::size_t i) { return tokens.Field(i); };
  // The mode starts the line; the links count follows it.
  if (!tokens.Has(6) || tokens[0].Begin != 0 || !IsModeField(field(0)) || !AllDigits(field(1)))
    return std::nullopt;
  // The date is the first month, day and time-or-year after a size; the size is the field
  // right before it, whatever the owner and group fields look like.
  for (std::size_t month = 3; tokens.Has(month + 3); ++month) {
    if (!IsMonth(field(month)) || !IsDay(field(month + 1)) || !IsTimeOrYear(field(month + 2)) ||
        !AllDigits(field(month - 1)))
      continue;
    Fields out{line[0], 0, field(month), field(month + 1), field(month + 2), {}};
    const std::string_view size = field(month - 1);
    auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), out.Size);
    if (ec != std::errc() || end != size.data() + size.size()) return std::nullopt;
    // One blank separates the date from the name; any further blank is the name's own.
    const std::size_t nameBegin = tokens[month + 2].End + 1;
    if (nameBegin >= line.size()) return std::nullopt;
    out.Name = line.substr(nameBegin);
    if (out.Kind == 'l') out.Name = LinkName(out.Name, out.Size);
    if (out.Name.empty()) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

std::optional<std::string_view> LastWord(std::string_view line) {
  if (line.size() < 2) return std::nullopt;
  size_t blank = line.find_last_of(' ');
  if (blank == std::string_view::npos || blank == 0) return std::nullopt;
  return line.substr(blank + 1);
}

}  // namespace

std::optional<ListingEntry> ReadListingLine(std::string_view line) {
  const std::optional<Fields> fields = ReadFields(line);
  if (!fields) return std::nullopt;
  ListingEntry entry;
  entry.Kind = fields->Kind;
  entry.Size = fields->Size;
  entry.Date = std::string(fields->Month) + ' ' + RightAligned(fields->Day, 2) + ' ' +
               RightAligned(fields->TimeOrYear, 5);
  entry.Name = std::string(fields->Name);
  return entry;
}

bool IsListingTotal(std::string_view line) {
  constexpr std::string_view kWord = "total ";
  if (!line.starts_with(kWord)) return false;
  std::string_view rest = line.substr(kWord.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return AllDigits(rest);
}

std::optional<std::string> ListingName(std::string_view line) {
  if (auto word = LastWord(line)) return std::string(*word);
  return std::nullopt;
}

ParsedListing ParseListing(const ListingMemo& lines) {
  ParsedListing out;
  out.Folders.reserve(lines.folders_);
  out.Files.reserve(lines.files_);
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    if (auto name = lines.EntryName(i))
      (lines[i][0] == 'd' ? out.Folders : out.Files).push_back(*name);
  }
  return out;
}

ListingMemo::ListingMemo(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) Append(line);
}

ListingMemo::ListingMemo(const std::vector<std::string>& lines) {
  for (std::string_view line : lines) Append(line);
}

ListingMemo::ListingMemo(const ListingMemo& other) {
  for (std::string_view line : other) Append(line);
}

ListingMemo::ListingMemo(ListingMemo&& other) noexcept {
  *this = std::move(other);
}

ListingMemo& ListingMemo::operator=(ListingMemo&& other) noexcept {
  if (this != &other) {
    blocks_ = std::exchange(other.blocks_, {});
    lines_ = std::exchange(other.lines_, {});
    nameBegins_ = std::exchange(other.nameBegins_, {});
    folders_ = std::exchange(other.folders_, 0);
    files_ = std::exchange(other.files_, 0);
    blockUsed_ = std::exchange(other.blockUsed_, kBlockSize);
    blockCapacity_ = std::exchange(other.blockCapacity_, kBlockSize);
  }
  return *this;
}

ListingMemo& ListingMemo::operator=(const ListingMemo& other) {
  if (this != &other) {
    ListingMemo copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void ListingMemo::Clear() {
  // The memory goes back too: a folder of a million entries leaves none behind.
  std::vector<std::string_view>().swap(lines_);
  std::vector<std::uint32_t>().swap(nameBegins_);
  folders_ = files_ = 0;
  blocks_.clear();
  blockUsed_ = blockCapacity_ = kBlockSize;
}

void ListingMemo::Append(std::string_view line) {
  if (line.size() > blockCapacity_ - blockUsed_) {
    // A line longer than a block (no listing has one) has a block of its own.
    blockCapacity_ = std::max(kBlockSize, line.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockCapacity_));
    blockUsed_ = 0;
  }
  char* at = blocks_.back().get() + blockUsed_;
  if (!line.empty()) std::memcpy(at, line.data(), line.size());
  blockUsed_ += line.size();
  lines_.emplace_back(at, line.size());
  // A file's or folder's name is the end of its line, whichever way the line is read.
  std::optional<std::string_view> name;
  if (!line.empty() && (line[0] == '-' || line[0] == 'd')) {
    if (auto fields = ReadFields(line))
      name = fields->Name;
    else
      name = LastWord(line);
  }
  nameBegins_.push_back(name ? static_cast<std::uint32_t>(name->data() - line.data()) : kNoName);
  if (name) ++(line[0] == 'd' ? folders_ : files_);
}

std::optional<std::string_view> ListingMemo::EntryName(std::size_t i) const {
  if (nameBegins_[i] == kNoName) return std::nullopt;
  return lines_[i].substr(nameBegins_[i]);
}

std::vector<std::string> ListingMemo::Lines() const {
  return {lines_.begin(), lines_.end()};
}

}  // namespace corvane::ftp
