#include "ftp/dir_stats.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "ftp/listing.h"
#include "ftp/remote_names.h"

namespace corvane::ftp {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBytes = "Bytes=";

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The characters of a column that lie within the line; none when it starts beyond the end.
std::string_view Column(std::string_view line, std::size_t begin, std::size_t width) {
  if (begin >= line.size()) return {};
  return line.substr(begin, width);
}

// Leading blanks skipped, then the digits up to the first character that is not one.
std::uint64_t LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  return value;
}

// The total of sizes of up to 2^64 - 1 bytes each, carried wide enough that no listing a
// server can send makes it wrap.
using Total = unsigned __int128;

std::string Decimal(Total value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

// A row without its size: the name as the file list shows it (the same decoding, the same
// characters), so that the columns after it line up in characters shown, then the date.
std::string RowStart(std::string_view name, std::string_view date) {
  std::string row = FitColumn(ReadableRemoteText(name), kNameWidth);
  row += "  ";
  row += ReadableRemoteText(date);
  row += ' ';
  return row;
}

}  // namespace

std::string FitColumn(std::string_view text, std::size_t width) {
  std::size_t characters = 0;
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    if (IsContinuationByte(text[end])) continue;
    if (characters == width) break;
    ++characters;
  }
  std::string out(text.substr(0, end));
  out.append(width - characters, ' ');
  return out;
}

std::string Report(const ListingMemo& lines) {
  struct Row {
    std::string start, size;
  };
  std::vector<Row> rows;
  Total total = 0;
  std::size_t sizeWidth = kSizeWidth;
  for (std::string_view line : lines) {
    if (IsListingTotal(line)) continue;
    Row row;
    if (auto entry = ReadListingLine(line)) {
      total += entry->Size;
      row = {RowStart(entry->Name, entry->Date), std::to_string(entry->Size)};
    } else {
      const std::string_view size = Column(line, kFixedSizeColumn, kSizeWidth);
      total += LeadingNumber(size);
      row = {RowStart(Column(line, kFixedNameColumn, std::string_view::npos),
                      Column(line, kFixedDateColumn, kDateWidth)),
             std::string(size)};
      // A line too short to reach the name column names nothing.
      if (row.start.starts_with("  ")) continue;
    }
    sizeWidth = std::max(sizeWidth, row.size.size());
    rows.push_back(std::move(row));
  }
  // A size wider than its column widens the column for every row, and the header's rule before
  // "Bytes" with it, so that every size still ends under the header's end.
  const std::size_t widen = sizeWidth - kSizeWidth;
  std::string report(kHeader.substr(0, kHeader.size() - kBytes.size()));
  report.append(widen, '=');
  report += kBytes;
  report += kLineEnd;
  for (const Row& row : rows) {
    report += row.start;
    report.append(sizeWidth - row.size.size(), ' ');
    report += row.size;
    report += kLineEnd;
  }
  report.append(kLineWidth + widen, '=');
  report += kLineEnd;
  report += "              Total bytes: " + Decimal(total) + " (" + Decimal(total / 1024) + "K)";
  report += kLineEnd;
  return report;
}

std::string RawLines(const ListingMemo& lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

}  // namespace corvane::ftp
