// The directory statistics report: the last remote listing turned into a table of names, dates
// and sizes with a byte total, as the statistics viewer shows it. Text in, text out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/listing.h"

namespace corvane::ftp {

// The report's columns: name, date and size line up under the header's words in a fixed-pitch
// font ("Date" over the date, "Bytes" within the size).
inline constexpr std::string_view kHeader = "Filename=========================Date Time=====Bytes=";
inline constexpr std::size_t kNameWidth = 30;
inline constexpr std::size_t kSizeWidth = 8;
inline constexpr std::size_t kLineWidth = kHeader.size();

// Where the oldest servers put their fields, counting from 0; used only for a line that cannot
// be read by its fields, so that such a line still reports what it reported before.
inline constexpr std::size_t kFixedSizeColumn = 28;
inline constexpr std::size_t kFixedDateColumn = 36;
inline constexpr std::size_t kFixedNameColumn = 49;
inline constexpr std::size_t kDateWidth = 12;

// The whole report (every line ending CR LF): the header, one row per listed entry in listing
// order (name cut to 30 characters and padded, two blanks, the 12 date characters, one blank,
// the size right-aligned in 8; a wider size widens the size column of every row and the
// header's rule before "Bytes" alike), a rule of equals signs and the total
// in bytes and whole kilobytes (never wrapped, however large). Names and dates are UTF-8 text
// as the remote file list shows them (UTF-8, else Latin-1; control characters as U+FFFD), so
// that the report is valid UTF-8 and its columns count characters shown. A "total N" line gives no
// row and adds nothing. A line that cannot be read by its fields is taken by the fixed columns: its
// size counts, and it gives a row unless that row would begin with two blanks.
std::string Report(const ListingMemo& lines);

// The raw listing lines as they are kept on disk: each line ending CR LF.
std::string RawLines(const ListingMemo& lines);

// `text` cut to `width` characters (a UTF-8 character counting once) and padded with blanks
// to that width, so that the columns after it line up in the viewer.
std::string FitColumn(std::string_view text, std::size_t width);

}  // namespace corvane::ftp
