// The code book file, c:\quorix\ftp\system\codebook.dat, without a window: its record, and
// Save, Find and Delete by name.
#include "system/code_book.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive/known_paths.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using records::Bytes;
using test::TempDriveC;

TEST(CodeBookRecord, FieldsLieInTheirSlotsCutToWidthLessOne) {
  system::CodeBookRecord r{std::string(40, 'N'), "Abcdefghijkl", "123456789012", "12345678", "7"};
  Bytes b = r.Encode();
  ASSERT_EQ(b.size(), 67u);
  struct Slot {
    std::size_t offset, width;
    char fill;
    std::size_t chars;
  };
  for (Slot s : {Slot{0, 30, 'N', 29}, Slot{30, 10, 'A', 9}, Slot{40, 11, '1', 10},
                 Slot{51, 8, '1', 7}, Slot{59, 8, '7', 1}}) {
    SCOPED_TRACE(s.offset);
    std::string slot(b.begin() + s.offset, b.begin() + s.offset + s.width);
    EXPECT_EQ(slot.find('\0'), s.chars) << "every stored text ends in a NUL";
    EXPECT_EQ(slot.substr(s.chars), std::string(s.width - s.chars, '\0')) << "zero-padded";
  }
  system::CodeBookRecord back = system::CodeBookRecord::Decode(b);
  EXPECT_EQ(back.CodeName, std::string(29, 'N'));
  EXPECT_EQ(back.WheelSetName, "Abcdefghi");
  EXPECT_EQ(back.SchemeNumber, "1234567890");
  EXPECT_EQ(back.TextParameterNumber, "1234567");
  EXPECT_EQ(back.BinaryParameterNumber, "7");

  // Another writer's full slot (no NUL) is read to the slot's end and no further.
  Bytes full(67, 'x');
  EXPECT_EQ(system::CodeBookRecord::Decode(full).CodeName, std::string(30, 'x'));
  EXPECT_EQ(system::CodeBookRecord::Decode(full).BinaryParameterNumber, std::string(8, 'x'));
}

TEST(CodeBookRecord, CutNeverSplitsACharacter) {
  std::string name = std::string(28, 'a') + "\xC3\xA9";  // 28 letters and a two-byte e-acute
  EXPECT_EQ(system::CutCodeName(name), std::string(28, 'a'));
  EXPECT_EQ(system::CutCodeName("short"), "short");
}

// An update changes the first entry of the name in place and takes over the typed case; a
// component left empty keeps its stored field there, and is stored empty in a new entry.
TEST(CodeBookFile, SaveUpdatesTheFirstEntryOfANameOrAppends) {
  TempDriveC drive;
  EXPECT_EQ(system::FindCodeBookEntry("Alpha"), std::nullopt);
  ASSERT_EQ(system::SaveCodeBookEntry({"Alpha", "Jw01", "1", "2", "3"}),
            system::CodeBookSave::Added);
  ASSERT_EQ(system::SaveCodeBookEntry({"Beta", "Jw02", "", "5", ""}), system::CodeBookSave::Added);
  ASSERT_EQ(system::SaveCodeBookEntry({"ALPHA", "", "7", "", "9"}), system::CodeBookSave::Updated);
  EXPECT_EQ(drive.Read(drive::kCodeBookDat).size(), 2 * system::CodeBookRecord::kSize);
  EXPECT_EQ(system::ReadCodeNames(), (std::vector<std::string>{"ALPHA", "Beta"}));
  const auto alpha = system::FindCodeBookEntry("alpha");
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->WheelSetName, "Jw01");
  EXPECT_EQ(alpha->SchemeNumber, "7");
  EXPECT_EQ(alpha->TextParameterNumber, "2");
  EXPECT_EQ(alpha->BinaryParameterNumber, "9");
  const auto beta = system::FindCodeBookEntry("BETA");
  ASSERT_TRUE(beta);
  EXPECT_EQ(beta->SchemeNumber, "");
  EXPECT_EQ(beta->BinaryParameterNumber, "");
  EXPECT_EQ(system::FindCodeBookEntry(""), std::nullopt) << "an empty name names nothing";

  // Whatever the name's length, it is found as it was stored: its first 29 characters.
  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  ASSERT_EQ(system::SaveCodeBookEntry({forty, "Jw03", "1", "1", "1"}), system::CodeBookSave::Added);
  ASSERT_EQ(system::SaveCodeBookEntry({forty, "Jw04", "", "", ""}), system::CodeBookSave::Updated);
  EXPECT_EQ(system::FindCodeBookEntry(forty.substr(0, 29)).value().WheelSetName, "Jw04");
}

TEST(CodeBookFile, DeleteDropsEveryEntryOfTheNameOrFailsWhole) {
  TempDriveC drive;
  for (const char* name : {"Alpha", "Beta", "Gamma"})
    ASSERT_EQ(system::SaveCodeBookEntry({name, "Jw01", "1", "1", "1"}),
              system::CodeBookSave::Added);
  // A second entry of a name, as an older writer may have left one.
  Bytes book = drive.Read(drive::kCodeBookDat);
  const Bytes alpha = system::CodeBookRecord{"alpha", "Jw09", "9", "9", "9"}.Encode();
  book.insert(book.end(), alpha.begin(), alpha.end());
  drive.Write(drive::kCodeBookDat, book);

  // codebook.tmp cannot be made: nothing is deleted.
  std::filesystem::create_directories(drive.Host(drive::kCodeBookTmp) / "inside");
  EXPECT_FALSE(system::DeleteCodeBookEntries("ALPHA"));
  EXPECT_EQ(drive.Read(drive::kCodeBookDat), book);
  std::filesystem::remove_all(drive.Host(drive::kCodeBookTmp));

  EXPECT_TRUE(system::DeleteCodeBookEntries("ALPHA"));
  EXPECT_EQ(system::ReadCodeNames(), (std::vector<std::string>{"Beta", "Gamma"}));
  EXPECT_FALSE(drive.Exists(drive::kCodeBookTmp));

  // codebook.dat's name is taken by a folder: nothing can be saved.
  std::filesystem::remove(drive.Host(drive::kCodeBookDat));
  std::filesystem::create_directories(drive.Host(drive::kCodeBookDat) / "inside");
  EXPECT_EQ(system::SaveCodeBookEntry({"Delta", "Jw01", "1", "1", "1"}),
            system::CodeBookSave::Failed);
}

}  // namespace
}  // namespace corvane
