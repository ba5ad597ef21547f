// Reading listing lines by their fields: real lines of pyftpdlib and vsftpd, lines in the
// layouts of ls, proftpd and pure-ftpd, and lines that are not entries at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ftp/listing.h"
#include "tests/ftp/captured_listings.h"

namespace corvane {
namespace {

using Texts = std::vector<std::string>;

// ParseListing hands back its names as string_view vectors. Copying them into owned strings lets
// EXPECT_EQ compare them with a Texts list element by element.
Texts Strings(const std::vector<std::string_view>& names) {
  return {names.begin(), names.end()};
}

// One table row: a label shown through SCOPED_TRACE, the raw line, and the expected entry. The
// entry is nullopt when the line must be refused as an entry.
struct LineCase {
  const char* what;
  std::string line;
  std::optional<ftp::ListingEntry> entry;
};

// Field order follows ListingEntry: kind character, size, the twelve-character date, then the
// name.
ftp::ListingEntry Entry(char kind, std::uint64_t size, const char* date, const char* name) {
  return ftp::ListingEntry{kind, size, date, name};
}

TEST(ListingReader, ReadsEveryFieldOfRealAndDocumentedLines) {
  const auto& py = test::kPyftpdlibListing;
  const auto& vs = test::kVsftpdListing;
  const auto& named = test::kVsftpdNamedLines;
  // Names keep their leading, trailing and doubled blanks. Dates are rebuilt, not copied: an
  // unpadded "Feb 3 9:05" comes back as "Feb  3  9:05". For links the size picks the arrow. In "a
  // -> b -> target" the size 6 matches "target", so the name is "a -> b". In "a -> b -> c" it
  // matches "b -> c", so the name is "a". A size of 99 matches no split, and the name ends at the
  // first arrow.
  const LineCase cases[] = {
      // pyftpdlib, as captured.
      {"leading blanks", py[0], Entry('-', 1, "Dec 17 02:53", "  two leading.txt")},
      {"folder, leading blank", py[1], Entry('d', 4096, "Dec 17 02:53", " lead")},
      {"5 GiB", py[2], Entry('-', 5368709120ull, "Dec 17 02:53", "big.iso")},
      {"link, target with blank", py[3], Entry('l', 19, "Dec 17 02:53", "dangling")},
      {"older date", py[4], Entry('d', 4096, "Jan 05  2026", "docs")},
      {"trailing blank", py[5], Entry('-', 2, "Dec 17 02:53", "ends with blank ")},
      {"12 digits", py[6], Entry('-', 123456789012ull, "Dec 17 02:53", "huge.img")},
      {"link name with blanks", py[7], Entry('l', 9, "Dec 17 02:53", "link to plain")},
      {"inner blank", py[8], Entry('-', 5, "Dec 17 02:53", "my report.txt")},
      {"doubled blanks", py[9], Entry('-', 2, "Dec 17 02:53", "name  double  blanks.txt")},
      {"folder with blank", py[10], Entry('d', 4096, "Dec 17 02:53", "old reports")},
      {"numeric owner, year", py[11], Entry('-', 2, "Mar 04  2009", "old.txt")},
      {"this year", py[12], Entry('-', 4, "Dec 01 09:30", "plain.txt")},
      // vsftpd, as captured.
      {"vsftpd leading blanks", vs[0], Entry('-', 1, "Dec 17 02:53", "  two leading.txt")},
      {"vsftpd dot", vs[2], Entry('d', 4096, "Dec 17 02:53", ".")},
      {"vsftpd dot dot", vs[3], Entry('d', 4096, "Dec 17 02:53", "..")},
      {"vsftpd 5 GiB", vs[4], Entry('-', 5368709120ull, "Dec 17 02:53", "big.iso")},
      {"vsftpd 12 digits", vs[8], Entry('-', 123456789012ull, "Dec 17 02:53", "huge.img")},
      {"vsftpd folder with blank", vs[12], Entry('d', 4096, "Dec 17 02:53", "old reports")},
      {"vsftpd older date", vs[6], Entry('d', 4096, "Jan 05  2026", "docs")},
      {"vsftpd named link", named[0], Entry('l', 9, "Dec 17 02:53", "link to plain")},
      {"vsftpd named owner", named[1], Entry('-', 5, "Dec 17 02:53", "my report.txt")},
      // ls -l and the servers that copy it: one-digit days padded with a blank.
      {"ls this year", "-rw-r--r-- 1 root root    4 Dec  1 09:30 plain.txt",
       Entry('-', 4, "Dec  1 09:30", "plain.txt")},
      {"ls older", "drwxr-xr-x 2 root root 4096 Jan  5  2026 docs",
       Entry('d', 4096, "Jan  5  2026", "docs")},
      {"proftpd", "-rw-r--r--   1 ftp      ftp          1024 Jan  5 10:00 file.txt",
       Entry('-', 1024, "Jan  5 10:00", "file.txt")},
      {"pure-ftpd", "-rw-r--r--    1 1000       1000             1536 Jan  5 10:00 report 2026.txt",
       Entry('-', 1536, "Jan  5 10:00", "report 2026.txt")},
      {"unpadded day and hour", "-rw-r--r-- 1 ftp ftp 7 Feb 3 9:05 short.txt",
       Entry('-', 7, "Feb  3  9:05", "short.txt")},
      {"access-list mark", "-rw-r--r--+  1 ftp ftp 10 Jan  5 10:00 acl.txt",
       Entry('-', 10, "Jan  5 10:00", "acl.txt")},
      {"no group", "-rw-r--r--   1 ftp          1024 Jan  5 10:00 nogroup.txt",
       Entry('-', 1024, "Jan  5 10:00", "nogroup.txt")},
      {"owner and group named like months", "-rw-r--r--   1 May      Jun          7 Jan  5 10:00 m",
       Entry('-', 7, "Jan  5 10:00", "m")},
      {"a date inside the name", "-rw-r--r--   1 ftp ftp 12 Jan  5 10:00 Mar 04  2009 notes",
       Entry('-', 12, "Jan  5 10:00", "Mar 04  2009 notes")},
      {"an arrow in a file name", "-rw-r--r--   1 ftp ftp 12 Jan  5 10:00 a -> b",
       Entry('-', 12, "Jan  5 10:00", "a -> b")},
      // A link's size is its target's length: it finds the arrow between name and target.
      {"an arrow in a link's name", "lrwxrwxrwx   1 ftp ftp 6 Jan  5 10:00 a -> b -> target",
       Entry('l', 6, "Jan  5 10:00", "a -> b")},
      {"an arrow in a link's target", "lrwxrwxrwx   1 ftp ftp 6 Jan  5 10:00 a -> b -> c",
       Entry('l', 6, "Jan  5 10:00", "a")},
      {"a link whose size does not fit", "lrwxrwxrwx   1 ftp ftp 99 Jan  5 10:00 a -> b",
       Entry('l', 99, "Jan  5 10:00", "a")},
      {"UTF-8 name",
       "-rw-r--r--   1 ftp ftp 3 Jan  5 10:00 Gr\xc3\xbc\xc3\x9f"
       "e.txt",
       Entry('-', 3, "Jan  5 10:00", "Grüße.txt")},
      {"device", "crw-rw-rw-   1 root root 0 Jan  5 10:00 null",
       Entry('c', 0, "Jan  5 10:00", "null")},
      // Not entries.
      {"total", "total 44", std::nullopt},
      {"DOS folder", "01-05-26  10:00AM       <DIR>          docs", std::nullopt},
      {"DOS file", "01-05-26  10:00AM                 1536 report.txt", std::nullopt},
      {"empty", "", std::nullopt},
      {"no name", "-rw-r--r--   1 ftp  ftp  1024 Jan  5 10:00", std::nullopt},
      {"empty name", "-rw-r--r--   1 ftp  ftp  1024 Jan  5 10:00 ", std::nullopt},
      {"capital kind", "Drwxr-xr-x   2 ftp  ftp   512 Jan  5 10:00 upper", std::nullopt},
      {"size past 64 bits", "-rw-r--r--   1 ftp ftp 99999999999999999999999 Jan  5 10:00 x",
       std::nullopt},
      {"size with a unit", "-rw-r--r--   1 ftp  ftp  12k Jan  5 10:00 x", std::nullopt},
      {"foreign month", "-rw-r--r--   1 ftp  ftp  1024 Mai  5 10:00 bericht.txt", std::nullopt},
      {"day 32", "-rw-r--r--   1 ftp  ftp  1024 Jan 32 10:00 x", std::nullopt},
      {"cut time", "-rw-r--r--   1 ftp  ftp  1024 Jan  5 10:0 x", std::nullopt},
      {"seconds", "-rw-r--r--   1 ftp  ftp  1024 Jan  5 10:00:59 x", std::nullopt},
      {"indented", " -rw-r--r--   1 ftp  ftp  1024 Jan  5 10:00 x", std::nullopt},
      {"links not a number", "-rw-r--r--   x ftp  ftp  1024 Jan  5 10:00 x", std::nullopt},
      {"mode too short", "-rw-r--r-   1 ftp  ftp  1024 Jan  5 10:00 x", std::nullopt},
      {"mode with a stray letter", "-rw-r--r-q   1 ftp  ftp  1024 Jan  5 10:00 x", std::nullopt},
      {"no blank", "-nospace", std::nullopt},
  };
  // ASSERT_EQ ends the whole test at the first line whose presence disagrees, since comparing the
  // fields of an absent entry would mean nothing.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<ftp::ListingEntry> got = ftp::ReadListingLine(c.line);
    ASSERT_EQ(got.has_value(), c.entry.has_value()) << c.line;
    // Rows expected to be refused are done once their absence is confirmed.
    if (!got) continue;
    EXPECT_EQ(got->Kind, c.entry->Kind);
    EXPECT_EQ(got->Size, c.entry->Size);
    EXPECT_EQ(got->Date, c.entry->Date);
    // Every date read has twelve characters, whether it holds a time or a year. "Dec 17 02:53" is
    // 3+1+2+1+5, and "Jan  5  2026" is 3+2+1+2+4.
    EXPECT_EQ(got->Date.size(), 12u);
    EXPECT_EQ(got->Name, c.entry->Name);
  }
}

// Covers the captured lines the table skips as well: no line of the three captured listings may be
// refused.
TEST(ListingReader, EveryCapturedLineIsAnEntry) {
  for (const auto* listing :
       {&test::kPyftpdlibListing, &test::kVsftpdListing, &test::kVsftpdNamedLines})
    for (const std::string& line : *listing) EXPECT_TRUE(ftp::ReadListingLine(line)) << line;
}

// These cases accept only lowercase "total", blanks, then digits up to the end of the line. The
// word alone, a trailing word, a non-number, or "total 4" inside an entry's name all read as
// false.
TEST(ListingReader, TellsTheTotalLine) {
  const struct {
    const char* line;
    bool total;
  } cases[] = {
      {"total 44", true},      {"total 0", true},
      {"total  12", true},     {"total", false},
      {"total ", false},       {"total x", false},
      {"totals 4", false},     {"Total 4", false},
      {"total 4 more", false}, {"-rw-r--r-- 1 ftp ftp 4 Jan  5 10:00 total 4", false},
  };
  // The failing line is streamed so a mismatch names its case.
  for (const auto& c : cases) EXPECT_EQ(ftp::IsListingTotal(c.line), c.total) << c.line;
}

// Folders and Files keep the order of the listing, and each name keeps the blanks the server sent
// around it.
TEST(ListingParse, CapturedListingsGiveWholeNames) {
  const Texts folders = {" lead", "docs", "old reports"};
  const Texts files = {"  two leading.txt", "big.iso",       "ends with blank ",
                       "huge.img",          "my report.txt", "name  double  blanks.txt",
                       "old.txt",           "plain.txt"};
  // The memo is built straight from the captured vector of lines.
  const ftp::ListingMemo pyLines(test::kPyftpdlibListing);
  ftp::ParsedListing py = ftp::ParseListing(pyLines);
  EXPECT_EQ(Strings(py.Folders), folders);
  EXPECT_EQ(Strings(py.Files), files);
  // vsftpd also lists "." and "..", which stay where the server put them.
  const ftp::ListingMemo vsLines(test::kVsftpdListing);
  ftp::ParsedListing vs = ftp::ParseListing(vsLines);
  // The files match pyftpdlib's exactly; only the folder list gains vsftpd's two dot entries, in
  // the server's order.
  EXPECT_EQ(Strings(vs.Folders), (Texts{" lead", ".", "..", "docs", "old reports"}));
  EXPECT_EQ(Strings(vs.Files), files);
}

// Lines ReadListingLine refuses still give a name: the text after their last blank. The "d" line
// with a cut time lands in Folders as "time". The foreign-month file gives "Mai.txt", and the line
// ending in a blank gives "". The total line, the line with no blank, the link and the DOS line
// add nothing to either list.
TEST(ListingParse, LinesNotReadByTheirFieldsKeepTheLastWord) {
  const ftp::ListingMemo lines = {
      "total 3",
      "-rw-r--r--   1 ftp  ftp  1024 Mai  5 10:00 Bericht vom Mai.txt",  // foreign month
      "drwxr-xr-x   2 ftp  ftp   512 Jan  5 10:0 cut time",
      "-rw-r--r--   1 ftp  ftp     0 Jan  5 10:00 ",  // a name left empty
      "-nospace",
      "lrwxrwxrwx   1 ftp  ftp     4 Jan  5 10:00 link -> docs",
      "01-05-26  10:00AM       <DIR>          dosstyle",
  };
  ftp::ParsedListing parsed = ftp::ParseListing(lines);
  EXPECT_EQ(Strings(parsed.Folders), (Texts{"time"}));
  // The empty name is kept as an entry rather than dropped.
  EXPECT_EQ(Strings(parsed.Files), (Texts{"Mai.txt", ""}));
}

TEST(ListingMemo, KeepsEveryLineAsReceivedAndReadsItsName) {
  // Lines of every length, a line longer than the memo's blocks among them.
  const std::string longName(3 << 20, 'n');
  Texts lines;
  // Each size i gives a line of a different length, from one to five digits.
  for (int i = 0; i < 50000; ++i)
    lines.push_back("-rw-r--r--   1 ftp ftp " + std::to_string(i) + " Jan  5 10:00 f" +
                    std::to_string(i));
  // The inserts run in order, so each index counts the earlier insert. The empty line ends up at
  // 7, the long name at 9 and the folder at 11, and the count becomes 50,003.
  lines.insert(lines.begin() + 7, "");
  lines.insert(lines.begin() + 9, "-rw-r--r--   1 ftp ftp 3 Jan  5 10:00 " + longName);
  lines.insert(lines.begin() + 11, "drwxr-xr-x   2 ftp ftp 0 Jan  5 10:00 a folder");
  ftp::ListingMemo memo;
  for (const std::string& line : lines) memo.Append(line);
  ASSERT_EQ(memo.Count(), lines.size());
  EXPECT_EQ(memo.Lines(), lines);
  // An empty line has no entry name.
  EXPECT_FALSE(memo.EntryName(7));
  EXPECT_EQ(memo.EntryName(9), longName);
  EXPECT_EQ(memo.EntryName(11), "a folder");
  // The last line is still the generated f49999, unmoved by the inserts.
  EXPECT_EQ(memo.EntryName(lines.size() - 1), "f49999");

  // Moved, the lines stay where they were; the memo moved from is empty and takes lines again.
  const std::string_view first = memo[0];
  ftp::ListingMemo kept = std::move(memo);
  // The same address means the move handed over the line storage itself instead of copying the
  // bytes, so views taken earlier stay valid.
  EXPECT_EQ(kept[0].data(), first.data());
  // The test relies on the moved-from memo being empty and able to take lines again.
  EXPECT_TRUE(memo.Empty());
  memo.Append("-rw-r--r--   1 ftp ftp 3 Jan  5 10:00 again");
  EXPECT_EQ(memo.Lines(), (Texts{"-rw-r--r--   1 ftp ftp 3 Jan  5 10:00 again"}));
  const ftp::ParsedListing parsed = ftp::ParseListing(kept);
  EXPECT_EQ(Strings(parsed.Folders), (Texts{"a folder"}));
  // 50,001 files are the 50,000 generated lines plus the long-named one. The empty line adds no
  // entry, and "a folder" is the only folder.
  EXPECT_EQ(parsed.Files.size(), 50001u);
  // Clear must leave the memo Empty, just as a move leaves its source.
  kept.Clear();
  EXPECT_TRUE(kept.Empty());
}

}  // namespace
}  // namespace corvane
