// The book of named fixed-size records that the code book and the site setups are, on its own:
// what it reads, how it finds a name, how it writes a record and how it drops one, on a disk
// that is whole, full or read-only, and for an ordinary user.
#include "system/records/record_book.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ordinary_user.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_drive.h"

namespace corvane::records {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolder = "c:\\book";
constexpr std::string_view kPath = "c:\\book\\names.dat";
constexpr std::string_view kTmp = "c:\\book\\names.tmp";
// Twelve bytes a record: an 8-byte name slot, then four bytes of the record's own.
constexpr std::size_t kSize = 12;
constexpr std::size_t kNameWidth = 8;

const RecordBook& Book() {
  static const RecordBook book(kPath, kTmp, kSize, kNameWidth);
  return book;
}

// A record named `name` whose own bytes are `mark`.
Bytes Record(std::string_view name, char mark) {
  Bytes record(kSize, static_cast<std::uint8_t>(mark));
  PutText(std::span(record).first(kNameWidth), name);
  return record;
}

Bytes Joined(const std::vector<Bytes>& records, std::string_view tail = "") {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

mode_t Mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class RecordBookTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(c.Host(kFolder)); }
  void Write(const Bytes& bytes) const { c.Write(kPath, bytes); }
  Bytes Read() const { return c.Read(kPath); }
  test::TempDriveC c;
};

TEST_F(RecordBookTest, ABookThatCannotBeOpenedHoldsNoRecords) {
  EXPECT_TRUE(Book().ReadAll().empty());
  EXPECT_TRUE(Book().Names().empty());
  EXPECT_EQ(Book().Find(Book().ReadAll(), "any"), std::nullopt);

  // A book the user may not read is as good as none to read, though it is there.
  Write(Joined({Record("Alpha", 'a')}));
  ASSERT_EQ(::chmod(c.Host(kPath).c_str(), 0600), 0);
  test::GiveToNobody(c.Root());
  ASSERT_EQ(::chown(c.Host(kPath).c_str(), 0, 0), 0);
  EXPECT_TRUE(test::AsNobody([] { return Book().ReadAll().empty() && Book().Names().empty(); }));
  EXPECT_EQ(Book().Names(), std::vector<std::string>{"Alpha"}) << "root reads it";
}

TEST_F(RecordBookTest, OnlyWholeRecordsCountInFileOrder) {
  // The middle name fills its slot: it has no NUL and ends where the slot ends, not in the
  // record's own bytes after it.
  const std::vector<Bytes> records = {Record("Zulu", 'z'), Record("Abcdefgh", 'y'),
                                      Record("alpha", 'x')};
  for (std::string_view tail : {"", "t", "tail-of-11!"}) {
    SCOPED_TRACE(tail.size());
    Write(Joined(records, tail));
    EXPECT_EQ(Book().ReadAll(), records);
    EXPECT_EQ(Book().Names(), (std::vector<std::string>{"Zulu", "Abcdefgh", "alpha"}));
  }
  EXPECT_EQ(Book().NameOf(Record("Abcdefgh", 'y')), "Abcdefgh");
  EXPECT_EQ(Book().RecordSize(), kSize);
  Write(Bytes(kSize - 1, 'q'));
  EXPECT_TRUE(Book().ReadAll().empty()) << "a record cut short is no record";
}

// Names are one without regard to case in any alphabet, by Unicode's folding; nothing else
// makes two names one.
TEST(RecordBookNames, AreComparedWithoutRegardToCaseAlone) {
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"Alpha", "ALPHA", true},
      {"jw01", "JW01", true},
      {"\xC3\x84pfel", "\xC3\xA4PFEL", true},                                          // Äpfel
      {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", true},  // οδος
      {"", "", true},
      {"Alpha", "Alpha ", false},
      {"Alpha", "Alph", false},
      {"Alpha", "", false},
      {"\xC3\x84pfel", "Apfel", false},  // an accent is no case
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.a + " / " + tc.b);
    EXPECT_EQ(SameName(tc.a, tc.b), tc.same);
    EXPECT_EQ(SameName(tc.b, tc.a), tc.same);
  }
}

TEST_F(RecordBookTest, FindGivesTheFirstRecordOfANameInFileOrder) {
  const std::vector<Bytes> records = {Record("Beta", 'b'), Record("ALPHA", '1'),
                                      Record("alpha", '2'), Record("Abcdefgh", 'f')};
  const struct {
    std::string name;
    std::optional<std::size_t> index;
  } cases[] = {
      {"alpha", 1},
      {"Alpha", 1},
      {"BETA", 0},
      {"abcdefgh", 3},
      {"Abcdefghi", std::nullopt},
      {"Gamma", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& tc : cases) EXPECT_EQ(Book().Find(records, tc.name), tc.index) << tc.name;
}

TEST_F(RecordBookTest, PutAppendsOrReplacesOneRecordInPlace) {
  // A new book is made owner-only.
  ASSERT_TRUE(Book().Put(0, Record("One", '1')));
  ASSERT_TRUE(Book().Put(1, Record("Two", '2')));
  EXPECT_EQ(Mode(c.Host(kPath)), 0600u);
  EXPECT_EQ(Read(), Joined({Record("One", '1'), Record("Two", '2')}));

  ASSERT_TRUE(Book().Put(0, Record("ONE", '9')));
  EXPECT_EQ(Read(), Joined({Record("ONE", '9'), Record("Two", '2')}));

  // An append goes where a partial record was.
  Write(Joined({Record("One", '1')}, "cut"));
  ASSERT_TRUE(Book().Put(1, Record("Three", '3')));
  EXPECT_EQ(Read(), Joined({Record("One", '1'), Record("Three", '3')}));
}

TEST_F(RecordBookTest, DropKeepsEveryOtherRecordInOrderThroughTheTemporary) {
  const std::vector<Bytes> records = {Record("Alpha", 'a'), Record("Beta", 'b'),
                                      Record("ALPHA", 'A'), Record("Gamma", 'g')};
  // A leftover temporary of another mode is made anew: the book stays owner-only.
  c.Write(kTmp, "left over from an earlier run");
  ASSERT_EQ(::chmod(c.Host(kTmp).c_str(), 0644), 0);
  Write(Joined(records, "partial"));
  ASSERT_EQ(::chmod(c.Host(kPath).c_str(), 0600), 0);

  EXPECT_EQ(Book().Drop("alpha"), 2u);
  EXPECT_EQ(Read(), Joined({records[1], records[3]})) << "the partial record goes too";
  EXPECT_EQ(Mode(c.Host(kPath)), 0600u);
  EXPECT_FALSE(c.Exists(kTmp));

  // No record of the name: only the partial record goes.
  Write(Joined({records[1]}, "xy"));
  EXPECT_EQ(Book().Drop("Delta"), 1u);
  EXPECT_EQ(Read(), Joined({records[1]}));
  EXPECT_EQ(Book().Drop("beta"), 0u);
  EXPECT_EQ(Read(), Bytes{});
  EXPECT_FALSE(c.Exists(kTmp));
}

// Whatever stops a Drop, the book is left byte for byte as it was and no temporary stays.
TEST_F(RecordBookTest, AFailedDropOrPutLeavesTheBookAsItWas) {
  const Bytes book = Joined({Record("Alpha", 'a'), Record("Beta", 'b')}, "z");
  Write(book);
  // The temporary's name is taken by a folder.
  fs::create_directories(c.Host(kTmp) / "inside");
  EXPECT_EQ(Book().Drop("Alpha"), std::nullopt);
  EXPECT_EQ(Read(), book);
  fs::remove_all(c.Host(kTmp));

  // The book's name is taken by a folder: nothing can be put.
  fs::remove(c.Host(kPath));
  fs::create_directories(c.Host(kPath) / "inside");
  EXPECT_FALSE(Book().Put(0, Record("Alpha", 'a')));
  EXPECT_TRUE(fs::is_directory(c.Host(kPath)));
}

// An ordinary user: a book that cannot be read is not replaced by an empty one, though its
// folder would take the temporary; a book and folder the user may not write take nothing.
TEST_F(RecordBookTest, AnOrdinaryUserChangesOnlyWhatTheModesAllow) {
  const Bytes book = Joined({Record("Alpha", 'a'), Record("Beta", 'b')});
  Write(book);
  test::GiveToNobody(c.Root());

  ASSERT_EQ(::chown(c.Host(kPath).c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(c.Host(kPath).c_str(), 0600), 0);
  EXPECT_TRUE(test::AsNobody([] { return !Book().Drop("Alpha").has_value(); }));
  EXPECT_EQ(Read(), book);
  EXPECT_FALSE(c.Exists(kTmp));

  ASSERT_EQ(::chmod(c.Host(kPath).c_str(), 0644), 0);
  ASSERT_EQ(::chown(c.Host(kFolder).c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(c.Host(kFolder).c_str(), 0755), 0);
  EXPECT_TRUE(test::AsNobody([] {
    return Book().Names() == std::vector<std::string>{"Alpha", "Beta"} &&
           !Book().Put(0, Record("ALPHA", 'x')) && !Book().Put(2, Record("Gamma", 'g')) &&
           !Book().Drop("Alpha").has_value();
  }));
  EXPECT_EQ(Read(), book);
  EXPECT_FALSE(c.Exists(kTmp));
}

// A full disk takes no new record and no rewrite; a read-only one takes nothing. Either way
// the book reads as it did before the failed write, and nothing half-written stays beside it.
TEST_F(RecordBookTest, AFullOrReadOnlyDiskLeavesTheBookAsItWas) {
  MOUNT_OR_SKIP(disk, c.Host(kFolder), "64k");
  // The book ends 4 bytes short of a page: the file system has no room for the next record.
  std::vector<Bytes> records;
  for (int i = 0; i < 341; ++i) records.push_back(Record("r" + std::to_string(i), 'm'));
  ASSERT_EQ(records.size() * kSize, 4096u - 4);
  const Bytes book = Joined(records);
  Write(book);
  disk.Fill();

  EXPECT_FALSE(Book().Put(records.size(), Record("New", 'n')));
  EXPECT_EQ(Book().ReadAll(), records) << "no part of the new record counts";
  EXPECT_EQ(Book().Drop("r2"), std::nullopt);
  EXPECT_EQ(Book().ReadAll(), records);
  EXPECT_EQ(disk.Names(), std::vector<std::string>{"names.dat"});

  ASSERT_EQ(::mount(nullptr, c.Host(kFolder).c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_FALSE(Book().Put(0, Record("R0", 'x')));
  EXPECT_EQ(Book().Drop("r0"), std::nullopt);
  EXPECT_EQ(Book().ReadAll(), records);
  EXPECT_EQ(disk.Names(), std::vector<std::string>{"names.dat"});
}

}  // namespace
}  // namespace corvane::records
