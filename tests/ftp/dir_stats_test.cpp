// The directory statistics report built from listings: real ones captured from pyftpdlib and
// vsftpd, lines in the old fixed columns, totals past 32 bits, and lines no field reader takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftp/dir_stats.h"
#include "tests/ftp/captured_listings.h"

namespace corvane {
namespace {

using Lines = std::vector<std::string>;

// A line whose size column (28 to 35) holds the size and the blank after it, whose date fills
// columns 36 to 47 and whose name starts at column 49: the layout the report's columns were
// first made for.
std::string FixedColumnLine(const std::string& size, const std::string& date,
                            const std::string& name) {
  std::string line = "-rw-r--r--   1 ftp      ftp";
  line.resize(28, ' ');
  line += std::string(7 - size.size(), ' ') + size + " ";
  line += date + " " + name;
  return line;
}

// The report cut into its lines, each without its CR LF; fails when a line lacks it.
Lines ReportLines(const std::string& report) {
  Lines lines;
  std::size_t begin = 0;
  while (begin < report.size()) {
    std::size_t end = report.find("\r\n", begin);
    EXPECT_NE(end, std::string::npos) << "the last line has no CR LF";
    if (end == std::string::npos) break;
    lines.push_back(report.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

TEST(DirStatsReport, HeaderWordsStandOverTheirColumns) {
  const std::string header = ReportLines(ftp::Report({})).at(0);
  EXPECT_EQ(header.size(), 53u);
  EXPECT_EQ(header.find("Date"), 33u);
  EXPECT_EQ(header.find("Bytes"), 47u);
  const std::string row =
      ReportLines(ftp::Report({FixedColumnLine("1", "Jan  5 10:00", "a")})).at(1);
  EXPECT_EQ(row.size(), 53u);
  EXPECT_EQ(row.find("Jan"), 32u);  // the date column starts one left of "Date"
  EXPECT_EQ(row.back(), '1');       // the size ends under "Bytes="
}

TEST(DirStatsReport, FixedColumnLayoutCases) {
  const std::string name40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  const struct {
    const char* what;
    Lines listing;
    Lines rows;
    const char* total;
  } cases[] = {
      {"only the total line", {"total 0"}, {}, "              Total bytes: 0 (0K)"},
      {"1536 bytes",
       {"total 2", FixedColumnLine("1536", "Jan  5 10:00", "a.txt")},
       {"a.txt                           Jan  5 10:00     1536"},
       "              Total bytes: 1536 (1K)"},
      // The first line is an entry like any other when the server sends no total line.
      {"1023 bytes on the first line",
       {FixedColumnLine("1023", "Jan  5 10:00", "b.txt")},
       {"b.txt                           Jan  5 10:00     1023"},
       "              Total bytes: 1023 (0K)"},
      {"40-character name",
       {FixedColumnLine("7", "Mar  4  2009", name40)},
       {"abcdefghijklmnopqrstuvwxyz0123  Mar  4  2009        7"},
       "              Total bytes: 7 (0K)"},
      {"name with blanks",
       {FixedColumnLine("12", "Jan  5 10:00", "my yearly report.txt")},
       {"my yearly report.txt            Jan  5 10:00       12"},
       "              Total bytes: 12 (0K)"},
      {"folders and files alike, in listing order",
       {"total 9", FixedColumnLine("512", "Jan  5 10:00", "zeta"),
        "drwxr-xr-x   2 ftp      ftp          512 Jan  5  2025 alpha"},
       {"zeta                            Jan  5 10:00      512",
        "alpha                           Jan  5  2025      512"},
       "              Total bytes: 1024 (1K)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines expected = {"Filename=========================Date Time=====Bytes="};
    expected.insert(expected.end(), c.rows.begin(), c.rows.end());
    expected.push_back(std::string(53, '='));
    expected.push_back(c.total);
    EXPECT_EQ(ReportLines(ftp::Report(c.listing)), expected);
  }
}

TEST(DirStatsReport, PyftpdlibListingToTheCharacter) {
  // Its 12-digit size widens the size column of every row, and the header and the rule with it.
  const std::string expected =
      std::string("Filename=========================Date Time=========Bytes=\r\n") +
      "  two leading.txt               Dec 17 02:53            1\r\n"
      " lead                           Dec 17 02:53         4096\r\n"
      "big.iso                         Dec 17 02:53   5368709120\r\n"
      "dangling                        Dec 17 02:53           19\r\n"
      "docs                            Jan 05  2026         4096\r\n"
      "ends with blank                 Dec 17 02:53            2\r\n"
      "huge.img                        Dec 17 02:53 123456789012\r\n"
      "link to plain                   Dec 17 02:53            9\r\n"
      "my report.txt                   Dec 17 02:53            5\r\n"
      "name  double  blanks.txt        Dec 17 02:53            2\r\n"
      "old reports                     Dec 17 02:53         4096\r\n"
      "old.txt                         Mar 04  2009            2\r\n"
      "plain.txt                       Dec 01 09:30            4\r\n" +
      std::string(57, '=') + "\r\n" + "              Total bytes: 128825510464 (125806162K)\r\n";
  EXPECT_EQ(ftp::Report(test::kPyftpdlibListing), expected);
}

TEST(DirStatsReport, VsftpdListingCountsItsDotFolders) {
  const Lines lines = ReportLines(ftp::Report(test::kVsftpdListing));
  ASSERT_EQ(lines.size(), 15u + 3u);
  EXPECT_EQ(lines[3], ".                               Dec 17 02:53         4096");
  EXPECT_EQ(lines[4], "..                              Dec 17 02:53         4096");
  EXPECT_EQ(lines[1], "  two leading.txt               Dec 17 02:53            1");
  EXPECT_EQ(lines[5], "big.iso                         Dec 17 02:53   5368709120");
  EXPECT_EQ(lines.back(), "              Total bytes: 128825518656 (125806170K)");
}

TEST(DirStatsReport, TotalsPast32BitsAndSizesWiderThanTheColumn) {
  const Lines lines = ReportLines(ftp::Report({
      "total 8388616",
      "-rw-r--r--   1 ftp      ftp      4294967296 Jan  5 10:00 four.img",
      "-rw-r--r--   1 ftp      ftp      4294967295 Jan  5 10:00 under.img",
      "-rw-r--r--   1 ftp      ftp      99999999 Jan  5 10:00 eight.bin",
  }));
  ASSERT_EQ(lines.size(), 6u);
  // Ten digits widen the size column of every row, and the header with it: every size still
  // ends under "Bytes=", the rule as long as the rows.
  EXPECT_EQ(lines[0], "Filename=========================Date Time=======Bytes=");
  EXPECT_EQ(lines[1], "four.img                        Jan  5 10:00 4294967296");
  EXPECT_EQ(lines[3], "eight.bin                       Jan  5 10:00   99999999");
  for (const auto& line : {lines[1], lines[2], lines[3], lines[4]})
    EXPECT_EQ(line.size(), lines[0].size()) << line;
  EXPECT_EQ(lines[5], "              Total bytes: 8689934590 (8486264K)");
}

// Sizes each within 64 bits whose sum is not: the total is carried whole, never wrapped.
TEST(DirStatsReport, TotalsPast64Bits) {
  const Lines lines = ReportLines(ftp::Report({
      "-rw-r--r--   1 ftp ftp 18446744073709551615 Jan  5 10:00 a",
      "-rw-r--r--   1 ftp ftp 18446744073709551615 Jan  5 10:00 b",
      "-rw-r--r--   1 ftp ftp 3 Jan  5 10:00 c",
  }));
  EXPECT_EQ(lines.back(), "              Total bytes: 36893488147419103233 (36028797018963968K)");
}

// Lines that cannot be read by their fields are read by the fixed columns.
TEST(DirStatsReport, LinesNoFieldReaderTakesUseTheFixedColumns) {
  std::string shortLine(28, 'x');
  shortLine += "     777123456789";  // 45 characters: a size, part of a date, no name
  ASSERT_EQ(shortLine.size(), 45u);
  const Lines lines = ReportLines(ftp::Report({
      FixedColumnLine("1536", "Mai  5 10:00", "Bericht vom Mai.txt"),  // foreign month
      shortLine,
      "01-05-26  10:00AM       <DIR>          dosstyle",
      FixedColumnLine("20", "Jan  5 10:00", "  hidden behind blanks"),
  }));
  // The line of blanks-first name gives no row by the fixed rule, yet it is an entry that its
  // fields give: it is reported whole.
  EXPECT_EQ(lines, (Lines{
                       "Filename=========================Date Time=====Bytes=",
                       // The size column is copied as it stands, blank after the digits included.
                       "Bericht vom Mai.txt             Mai  5 10:00    1536 ",
                       "  hidden behind blanks          Jan  5 10:00       20",
                       std::string(53, '='),
                       "              Total bytes: 2333 (2K)",
                   }));
}

TEST(DirStatsReport, ColumnsCountCharactersNotBytes) {
  const struct {
    std::string text;
    std::size_t width;
    std::string fitted;
  } cases[] = {
      {"abc", 5, "abc  "},    {"abcde", 5, "abcde"}, {"abcdefg", 5, "abcde"}, {"", 3, "   "},
      {"Grüße", 6, "Grüße "}, {"étéé", 3, "été"},    {"日本", 1, "日"},
  };
  for (const auto& c : cases) EXPECT_EQ(ftp::FitColumn(c.text, c.width), c.fitted) << c.text;
  const Lines lines =
      ReportLines(ftp::Report({"-rw-r--r--   1 ftp ftp 3 Jan  5 10:00 été résumé.txt"}));
  EXPECT_EQ(lines.at(1), "été résumé.txt                  Jan  5 10:00        3");
}

// A name that is not UTF-8 is read as the file list reads it (Latin-1 here), and its row
// lines up by the characters shown; control characters show as U+FFFD, one column each.
TEST(DirStatsReport, NamesAreDecodedAsTheListShowsThem) {
  const struct {
    std::string listed;
    std::string shown;
  } cases[] = {
      {"caf\xE9 \xA3\xB0.txt", "caf\xC3\xA9 \xC2\xA3\xC2\xB0.txt"},  // café £°.txt
      {"Gr\xF6\xDF\x65", "Gr\xC3\xB6\xC3\x9F\x65"},                  // Größe
      {"tab\there", "tab\xEF\xBF\xBDhere"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // été, UTF-8 already
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const Lines lines =
        ReportLines(ftp::Report({"-rw-r--r--   1 ftp ftp 3 Jan  5 10:00 " + c.listed}));
    EXPECT_EQ(lines.at(1), ftp::FitColumn(c.shown, 30) + "  Jan  5 10:00        3");
    EXPECT_EQ(lines.at(1).substr(lines.at(1).size() - 23), "  Jan  5 10:00        3");
  }
  // By the fixed columns too (a foreign month keeps the field reader off this line).
  const Lines fixed =
      ReportLines(ftp::Report({FixedColumnLine("7", "Mai  5 10:00", "\xE9t\xE9 x")}));
  EXPECT_EQ(fixed.at(1), "\xC3\xA9t\xC3\xA9 x" + std::string(25, ' ') + "  Mai  5 10:00       7 ");
}

TEST(DirStatsReport, RawLinesEndEachWithCrLf) {
  EXPECT_EQ(ftp::RawLines({}), "");
  EXPECT_EQ(ftp::RawLines({"total 1", "", "-rw-r--r-- 1 a b 1 Jan  5 10:00 x y"}),
            "total 1\r\n\r\n-rw-r--r-- 1 a b 1 Jan  5 10:00 x y\r\n");
}

}  // namespace
}  // namespace corvane
