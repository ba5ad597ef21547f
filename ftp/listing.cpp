#include "ftp/listing.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace corvane {

namespace {

struct Token {
  std::size_t Begin;
  std::size_t End;  // one past the last character
};

std::vector<Token> Tokens(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) break;
    std::size_t begin = i;
    while (i < line.size() && line[i] != ' ') ++i;
    tokens.push_back({begin, i});
  }
  return tokens;
}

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
  return std::all_of(field.begin() + 1, field.end(), [](char c) {
    return std::string_view("rwxsStTlL-").find(c) != std::string_view::npos;
  });
}

bool IsMonth(std::string_view field) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return std::find(kMonths.begin(), kMonths.end(), field) != kMonths.end();
}

bool IsDay(std::string_view field) {
  if (field.size() > 2 || !AllDigits(field)) return false;
  int day = std::stoi(std::string(field));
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

}  // namespace

std::optional<ListingEntry> ReadListingLine(std::string_view line) {
  const std::vector<Token> tokens = Tokens(line);
  auto field = [&](std::size_t i) {
    return line.substr(tokens[i].Begin, tokens[i].End - tokens[i].Begin);
  };
  // The mode starts the line; the links count follows it.
  if (tokens.size() < 6 || tokens[0].Begin != 0 || !IsModeField(field(0)) || !AllDigits(field(1)))
    return std::nullopt;
  // The date is the first month, day and time-or-year after a size; the size is the field
  // right before it, whatever the owner and group fields look like.
  for (std::size_t month = 3; month + 2 < tokens.size(); ++month) {
    if (!IsMonth(field(month)) || !IsDay(field(month + 1)) || !IsTimeOrYear(field(month + 2)) ||
        !AllDigits(field(month - 1)))
      continue;
    ListingEntry entry;
    entry.Kind = line[0];
    const std::string_view size = field(month - 1);
    auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), entry.Size);
    if (ec != std::errc() || end != size.data() + size.size()) return std::nullopt;
    entry.Date = std::string(field(month)) + ' ' + RightAligned(field(month + 1), 2) + ' ' +
                 RightAligned(field(month + 2), 5);
    // One blank separates the date from the name; any further blank is the name's own.
    const std::size_t nameBegin = tokens[month + 2].End + 1;
    if (nameBegin >= line.size()) return std::nullopt;
    std::string_view name = line.substr(nameBegin);
    if (entry.Kind == 'l') name = LinkName(name, entry.Size);
    if (name.empty()) return std::nullopt;
    entry.Name = std::string(name);
    return entry;
  }
  return std::nullopt;
}

bool IsListingTotal(std::string_view line) {
  constexpr std::string_view kWord = "total ";
  if (!line.starts_with(kWord)) return false;
  std::string_view rest = line.substr(kWord.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return AllDigits(rest);
}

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
    std::optional<std::string> name;
    if (auto entry = ReadListingLine(line))
      name = std::move(entry->Name);
    else
      name = ListingName(line);
    if (!name) continue;
    (line[0] == 'd' ? out.Folders : out.Files).push_back(std::move(*name));
  }
  return out;
}

}  // namespace corvane
