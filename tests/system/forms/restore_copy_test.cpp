/*
 * Tests copying a key set between a backup folder and the system folder on a scratch drive. The
 * tests call the system copy logic directly, then drive the Restore System and Copy System
 * windows. The helpers write a key set of fixed-size records and wheel files, compare folders file
 * by file, and read log messages back. Window tests register the modal action with ScriptedUser
 * and queue each expected message box answer in order before ShowModal. They then check the files,
 * the boxes shown with their cursors, the log and the window state.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/drive/known_paths.h"
#include "system/forms/copy_form.h"
#include "system/forms/open_restore.h"
#include "system/forms/restore_form.h"
#include "system/records/key_records.h"
#include "system/records/system_present.h"
#include "system/system_copy.h"
#include "tests/support/pattern.h"
#include "tests/support/scripted_user.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using records::Bytes;
using test::ScriptedUser;
using test::TempDriveC;

// Written without a trailing backslash, as the chooser shows it; the runs report the folder back
// as kBackupBase.
const char* const kBackup = "C:\\backup";        // a folder the user picks
const char* const kBackupBase = "C:\\backup\\";  // its folder base
const std::string kSystem(drive::kSystemFolder);

// The Restore run asks this Code Book question first and the Address Book question second.
const std::string kCodeBookQuestion =
    "A Code Book is present in the restore path.  Restoring it will overwrite the Code Book if it "
    "currently exists.  Do you wish to restore the Code Book?";
const std::string kAddressBookQuestion =
    "An Address Book is present in the restore path.  Restoring it will overwrite the Address "
    "Book if it currently exists.  Do you wish to Restore the Address Book?";

using test::Pattern;

// The prefix and two digits (n is 0 to 99).
std::string Name(const std::string& prefix, int n) {
  // Only the last two decimal digits are kept, so Name("Jw", 7) gives "Jw07" and Name("Jw", 100)
  // gives "Jw00".
  return prefix + static_cast<char>('0' + n / 10 % 10) + static_cast<char>('0' + n % 10);
}

// Most sets keep the usual prefix, so it is the one field a set may leave out.
struct KeySet {
  // Each count is a number of records or wheel sets, not a byte count; WriteKeySet multiplies the
  // counts by the record sizes.
  KeySet(int wheelSets, int schemes, int textParameters, int binaryParameters,
         std::string prefix = "Jw")
      : wheelSets(wheelSets),
        schemes(schemes),
        textParameters(textParameters),
        binaryParameters(binaryParameters),
        prefix(std::move(prefix)) {}
  int wheelSets;
  int schemes;
  int textParameters;
  int binaryParameters;
  std::string prefix;
};

// The key files of a set, by name, in a folder base.
std::vector<std::string> KeyFileNames(const KeySet& set) {
  // The four fixed key files come first, then each wheel set's .txt and .bin pair; sysname.dat and
  // codebook.dat are not part of a set.
  std::vector<std::string> names{"k1.dat", "k2.dat", "k3.txt", "k3.bin"};
  for (int w = 1; w <= set.wheelSets; ++w) {
    names.push_back(Name(set.prefix, w) + ".txt");
    names.push_back(Name(set.prefix, w) + ".bin");
  }
  return names;
}

// Writes k1.dat as one WheelSetRecord per wheel set, in order, and writes that set's two wheel
// files at their fixed sizes. k2.dat, k3.txt and k3.bin hold whole scheme and parameter records in
// the set's counts. The Pattern arguments differ per file, so a compare can catch a file copied
// under the wrong name.
void WriteKeySet(const TempDriveC& c, const std::string& base, const KeySet& set) {
  Bytes k1;
  for (int w = 1; w <= set.wheelSets; ++w) {
    std::string name = Name(set.prefix, w);
    Bytes record = records::WheelSetRecord{name}.Encode();
    k1.insert(k1.end(), record.begin(), record.end());
    c.Write(base + name + ".txt", Pattern(records::kTextWheelFileSize, w));
    c.Write(base + name + ".bin", Pattern(records::kBinaryWheelFileSize, w + 50));
  }
  c.Write(base + "k1.dat", k1);
  c.Write(base + "k2.dat", Pattern(set.schemes * records::SchemeRecord::kSize, 1));
  c.Write(base + "k3.txt", Pattern(set.textParameters * records::ParameterRecord::kSize, 2));
  c.Write(base + "k3.bin", Pattern(set.binaryParameters * records::ParameterRecord::kSize, 3));
}

// An assert, not an expect, stops the loop at the first missing target, so no later name is read
// from a file that is not there.
void ExpectSameFiles(const TempDriveC& c, const std::string& from, const std::string& to,
                     const std::vector<std::string>& names) {
  for (const auto& name : names) {
    ASSERT_TRUE(c.Exists(to + name)) << to + name;
    EXPECT_EQ(c.Read(from + name), c.Read(to + name)) << name;
  }
}

// The messages of the log records written so far.
std::vector<std::string> LogMessages(const TempDriveC& c) {
  // Reads the log as text, then splits it into records.
  std::string log = c.ReadText(drive::kLogDat);
  std::vector<std::string> out;
  // The log is read as 60-byte records, and any partial record at the end is skipped.
  for (std::size_t at = 0; at + 60 <= log.size(); at += 60) {
    // The message is the first 40 bytes of a record with trailing spaces cut off; a message of all
    // spaces gives npos + 1 == 0, so an empty string.
    std::string message = log.substr(at, 40);
    out.push_back(message.substr(0, message.find_last_not_of(' ') + 1));
  }
  return out;
}

// What a run showed.
struct Recorded {
  std::vector<std::string> statuses;
  std::vector<int> progress;
  std::vector<bool> gauge;  // shown (true) and hidden (false), in order
  // The three callbacks capture this, so the Recorded object must outlive the run that uses the
  // view.
  system::RunView View() {
    return {[this](std::string_view s) { statuses.emplace_back(s); },
            [this](int p) { progress.push_back(p); },
            [this](bool shown) { gauge.push_back(shown); }};
  }
};

// ---- the logic ---------------------------------------------------------------------------

TEST(SystemCopy, ByteTotalCountsWheelSetsAndExactFileSizes) {
  struct Case {
    KeySet set;
    std::int64_t total;
  };
  // Each wheel set adds 7008 bytes: {2,100,100,100} is 2 * 7008 + 100 * 104 + 100 * 110 + 100 *
  // 110 = 46416, and one more set gives 53424.
  for (const Case& tc : {Case{{2, 100, 100, 100}, 46416}, Case{{3, 100, 100, 100}, 53424},
                         Case{{1, 1, 1, 1}, 7008 + 104 + 110 + 110}}) {
    TempDriveC c;
    WriteKeySet(c, kBackupBase, tc.set);
    EXPECT_EQ(system::ByteTotal(kBackupBase), tc.total) << tc.set.wheelSets;
  }

  TempDriveC c;
  // The scratch drive is fresh here, so the backup folder does not exist yet.
  EXPECT_EQ(system::ByteTotal(kBackupBase), 0);              // nothing there adds nothing
  // Wheel sets are counted by whole 8-byte k1 records (20 bytes give 2) times 7008, whatever the
  // wheel files hold, while other files count at their exact size.
  c.Write("C:\\backup\\k1.dat", Pattern(20, 1));             // two whole records
  c.Write("C:\\backup\\k2.dat", Pattern(100 * 104 + 1, 1));  // the stray byte counts
  EXPECT_EQ(system::ByteTotal(kBackupBase), 2 * 7008 + 10401);
}

TEST(SystemCopy, FolderBaseAndDriveNumber) {
  // FolderBase adds a backslash only when the path does not already end in one.
  EXPECT_EQ(system::FolderBase("C:\\"), "C:\\");
  EXPECT_EQ(system::FolderBase("A:\\KEYS"), "A:\\KEYS\\");
  EXPECT_EQ(system::FolderBase("Z:\\home\\me\\keys"), "Z:\\home\\me\\keys\\");

  struct Case {
    const char* base;
    int number;
  };
  // Only an upper-case letter gives a drive number (A is 1, Z is 26); a lower-case letter or no
  // letter gives 0.
  for (const Case& tc : {Case{"A:\\", 1}, Case{"C:\\backup\\", 3}, Case{"Z:\\", 26},
                         Case{"c:\\backup\\", 0}, Case{"z:\\", 0}, Case{"\\x\\", 0}}) {
    EXPECT_EQ(system::DriveNumber(tc.base), tc.number) << tc.base;
  }
}

TEST(SystemCopy, FreeSpaceEqualToTheTotalPassesOneByteShortFails) {
  TempDriveC c;
  std::vector<int> asked;
  std::int64_t free = 0;
  // The hook records each drive number asked for, so the last check can show which drive each call
  // measured.
  drive::SetDiskFreeForTests([&](int number) {
    asked.push_back(number);
    return free;
  });
  // Room is enough when free space equals the total, so the comparison is inclusive.
  free = 53424;
  EXPECT_TRUE(system::HasRoomFor("C:\\backup\\", 53424));
  free = 53423;
  EXPECT_FALSE(system::HasRoomFor("Z:\\keys\\", 53424));
  // A negative free space fails even for a 1-byte total.
  free = -1;  // a drive that cannot be asked
  EXPECT_FALSE(system::HasRoomFor("c:\\backup\\", 1));
  EXPECT_EQ(asked, (std::vector<int>{3, 26, 0}));
}

TEST(SystemCopy, TheSystemFolderIsKnownInEveryForm) {
  TempDriveC c;
  // The system folder is reached here through a symlink, a Z: path and different letter cases, and
  // all of them must match it.
  fs::path system = c.Host(drive::kSystemFolder);
  fs::create_directories(c.Root() / "links");
  fs::create_directory_symlink(system, c.Root() / "links" / "sys");
  // A sibling folder whose name only begins with "system" must not match.
  fs::create_directories(c.Root() / "quorix" / "ftp" / "systemx");

  // Builds a Z: path from each part of the host path below its root, so Z: reaches the same folder
  // by its absolute host path.
  auto onZ = [](const fs::path& host) {
    std::string out = "Z:";
    for (const auto& part : host.relative_path()) out += "\\" + part.string();
    return out;
  };
  std::string upperZ = onZ(system);
  for (auto& ch : upperZ) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

  // Matching ignores case and a trailing backslash, resolves "." and "..", and follows the
  // symlink.
  for (const std::string& same :
       {kSystem, std::string(drive::kSystemFolderUpper), std::string("c:\\QUORIX\\FTP\\System"),
        std::string("C:\\quorix\\ftp\\tmp\\..\\system\\"),
        std::string("C:\\quorix\\.\\ftp\\system"), onZ(system), upperZ,
        std::string("C:\\links\\sys\\"), onZ(c.Root() / "links" / "sys")}) {
    EXPECT_TRUE(system::NamesSystemFolder(same)) << same;
  }
  // The parent folder, a name that only shares a prefix, other folders and another drive letter
  // are all refused.
  for (const char* other : {"C:\\quorix\\ftp\\", "C:\\quorix\\ftp\\systemx\\", "C:\\backup\\",
                            "C:\\", "Q:\\quorix\\ftp\\system\\"}) {
    EXPECT_FALSE(system::NamesSystemFolder(other)) << other;
  }
}

TEST(SystemCopy, WheelSetListCopiesWholeRecordsWithTheirWheelFiles) {
  TempDriveC c;
  // Name("Abcdef", n) is 8 bytes, the record width seen in the 16-byte k1.dat of two records.
  KeySet set{2, 0, 0, 0, "Abcdef"};  // full-width names: no NUL in the record
  WriteKeySet(c, kBackupBase, set);
  Bytes k1 = c.Read("C:\\backup\\k1.dat");
  ASSERT_EQ(k1.size(), 16u);
  Bytes k1WithTail = k1;
  // The 4 extra bytes are less than one 8-byte record, so the copy must drop them.
  k1WithTail.insert(k1WithTail.end(), {'J', 'w', '0', '3'});  // 20 bytes: 2 records and 4
  c.Write("C:\\backup\\k1.dat", k1WithTail);
  // If the two records were read as one string, this file would be taken for a wheel file; it must
  // not be copied.
  c.Write("C:\\backup\\Abcdef01Abcdef02.txt", "must not be taken for a wheel file");

  Recorded shown;
  // The total comes from the same ByteTotal function the runs use, so the progress can reach
  // exactly 100.
  system::BlockCopy copy(system::ByteTotal(kBackupBase), shown.View().showProgress);
  ASSERT_TRUE(copy.CopyWheelSets(kBackupBase, kSystem));

  EXPECT_EQ(c.Read(drive::kK1Dat), k1);  // the 4 stray bytes are dropped
  ExpectSameFiles(c, kBackupBase, kSystem,
                  {"Abcdef01.txt", "Abcdef01.bin", "Abcdef02.txt", "Abcdef02.bin"});
  EXPECT_FALSE(c.Exists(kSystem + "Abcdef01Abcdef02.txt"));
  EXPECT_EQ(copy.BytesDone(), 2 * 7008);
  EXPECT_EQ(copy.ByteTotal(), 2 * 7008);
  // 0 at the start, then per wheel of both files, the record after its two wheel files.
  ASSERT_EQ(shown.progress.size(), 1u + 2 * (20 + 20 + 1));
  EXPECT_EQ(shown.progress.front(), 0);
  EXPECT_EQ(shown.progress[41], 50);  // the first record completes the first half
  EXPECT_EQ(shown.progress.back(), 100);
  EXPECT_TRUE(copy.FailedFile().empty());
}

TEST(SystemCopy, MissingSourcesGiveEmptyTargetsAndPartialBlocksAreDropped) {
  TempDriveC c;
  // The record names Jw01, but neither of its wheel files exists.
  c.Write("C:\\backup\\k1.dat", records::WheelSetRecord{"Jw01"}.Encode());  // wheel files missing
  // An older target must be replaced by an empty file when its source is missing.
  c.Write(drive::kK2Dat, "an older file that the copy empties");
  // 219 bytes are one 110-byte parameter record plus 109 stray bytes.
  c.Write("C:\\backup\\k3.txt", Pattern(110 + 109, 4));

  // A zero total and an empty callback are enough for copies that are not watched.
  system::BlockCopy copy(0, {});
  EXPECT_TRUE(copy.CopyWheelSets(kBackupBase, kSystem));
  EXPECT_TRUE(copy.CopyInBlocks("C:\\backup\\k2.dat", drive::kK2Dat, 104, true));
  EXPECT_TRUE(copy.CopyInBlocks("C:\\backup\\k3.txt", drive::kK3Txt, 110, true));
  EXPECT_TRUE(copy.CopyInBlocks("C:\\nowhere\\k3.bin", drive::kK3Bin, 110, true));

  EXPECT_EQ(c.Read(drive::kK1Dat), records::WheelSetRecord{"Jw01"}.Encode());
  // Every missing source still leaves an empty target, so no old data survives the copy.
  for (std::string_view empty : {records::TextWheelFile("Jw01"), records::BinaryWheelFile("Jw01"),
                                 std::string(drive::kK2Dat), std::string(drive::kK3Bin)}) {
    EXPECT_TRUE(c.Exists(empty)) << empty;
    EXPECT_TRUE(c.Read(empty).empty()) << empty;
  }
  Bytes k3 = c.Read(drive::kK3Txt);
  // Only the whole 110-byte record is kept; the 109-byte tail is dropped.
  EXPECT_EQ(k3, Pattern(110, 4));
  // Copied targets are left readable and writable by the owner alone, with mode 0600.
  EXPECT_EQ(fs::status(c.Host(drive::kK3Txt)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SystemCopy, AWheelSetNameWithASeparatorReachesNoFileOutsideTheFolder) {
  TempDriveC c;
  // Read from the backup folder, this name would reach C:\ab01.txt, which is written just below.
  Bytes k1 = records::WheelSetRecord{"..\\ab01"}.Encode();
  c.Write("C:\\backup\\k1.dat", k1);
  c.Write("C:\\ab01.txt", Pattern(1880, 1));
  system::BlockCopy copy(0, {});
  ASSERT_TRUE(copy.CopyWheelSets(kBackupBase, kSystem));
  // Nothing may be created in the system folder's parent through the "..\\" in the name.
  EXPECT_FALSE(c.Exists("C:\\quorix\\ftp\\ab01.txt"));
  EXPECT_FALSE(c.Exists("C:\\quorix\\ftp\\ab01.bin"));
  EXPECT_EQ(c.Read(drive::kK1Dat), k1);  // the record itself is copied as it stands
}

TEST(SystemCopy, AStrayByteInSchemesEndsTheGaugeAt99) {
  TempDriveC c;
  WriteKeySet(c, kBackupBase, {2, 100, 100, 100});
  // k2.dat now has 10401 bytes, so ByteTotal counts 46417 but only 46416 are copied.
  c.Write("C:\\backup\\k2.dat", Pattern(100 * 104 + 1, 1));
  ScriptedUser user;
  Recorded shown;
  ASSERT_EQ(system::RestoreSystemFiles(kBackupBase, shown.View()).result, system::RunResult::Done);
  // 46416 * 100 / 46417 is 99.99, which truncates to 99, so the gauge stops short of 100.
  EXPECT_EQ(shown.progress.back(), 99);
  // The copy keeps the 100 whole scheme records and drops the stray byte.
  EXPECT_EQ(c.Read(drive::kK2Dat), Pattern(100 * 104, 1));
  // One status per key file group, in the order the run writes them.
  EXPECT_EQ(shown.statuses,
            (std::vector<std::string>{"Restoring WheelSets", "Restoring Schemes",
                                      "Restoring Text Parameters", "Restoring Binary Parameters"}));
}

// The system name's first line is kept to 29 bytes by Restore and 10 by Copy, never cut
// inside a character, so the copy is whole text.
TEST(SystemCopy, TheSystemNameIsCutByBytesNeverInsideACharacter) {
  TempDriveC c;
  std::string e31;
  // Each é is two bytes, so any odd byte limit would fall inside a character.
  for (int i = 0; i < 31; ++i) e31 += "\xC3\xA9";  // 31 é, 62 bytes
  const struct {
    std::string line;
    std::size_t max;
    std::string kept;
  } cases[] = {
      {e31, 29, e31.substr(0, 28)},
      {e31, 10, e31.substr(0, 10)},
      {"x" + e31, 10, "x" + e31.substr(0, 8)},
      {"Thirty-one characters of name!!", 29, "Thirty-one characters of name"},
      {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\r\nx", 10,
       "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
      {"short\nsecond", 10, "short"},
  };
  for (const auto& k : cases) {
    c.Write("C:\\backup\\sysname.dat", k.line);
    system::BlockCopy copy(0, {});
    ASSERT_TRUE(copy.CopySystemName("C:\\backup\\sysname.dat", drive::kSysnameDat, k.max));
    EXPECT_EQ(c.ReadText(drive::kSysnameDat), k.kept) << k.line << " / " << k.max;
  }
}

TEST(SystemCopy, ATargetOnAFullFileSystemIsNoticedAndTheOldTargetKept) {
  TempDriveC c;
  c.Write("C:\\backup\\k2.dat", Pattern(104 * 50, 1));
  // Mounts a small file system at that host path, and skips the test where it cannot.
  MOUNT_OR_SKIP(disk, c.Host("C:\\full"));
  c.Write("C:\\full\\k2.dat", "old backup");
  disk.Fill();

  system::BlockCopy copy(104 * 50, {});
  // The old target survives the failure, so the write must not replace it until it has finished.
  EXPECT_FALSE(copy.CopyInBlocks("C:\\backup\\k2.dat", "C:\\full\\k2.dat", 104, true));
  EXPECT_EQ(copy.FailedFile(), "C:\\full\\k2.dat");
  EXPECT_EQ(c.ReadText("C:\\full\\k2.dat"), "old backup");
  // Only the old file is left; the failed copy leaves no other file behind.
  EXPECT_EQ(disk.Names(), std::vector<std::string>{"k2.dat"});
  // A later failure does not hide the first.
  EXPECT_FALSE(copy.CopyInBlocks("C:\\backup\\k2.dat", "C:\\full\\k2.old", 104, false));
  EXPECT_EQ(copy.FailedFile(), "C:\\full\\k2.dat");
}

// ---- Restore System ----------------------------------------------------------------------

// The user picks the backup folder in the chooser and presses the window's start button.
template <class Form>
void ChooseBackupAndStart(Form& form) {
  // SetDirectory takes the path without a trailing backslash, as the chooser shows it.
  ASSERT_TRUE(form.DirectoryListBox1->SetDirectory(kBackup));
  form.Button1Click();
}

TEST(RestoreForm, RestoresAWholeKeySetChosenThroughTheChooser) {
  TempDriveC c;
  KeySet set{2, 100, 100, 100};
  WriteKeySet(c, kBackupBase, set);
  c.Write("C:\\backup\\sysname.dat", "Thirty-one characters of name!!\r\nsecond line");
  ScriptedUser user;
  system_forms::TResSys form;
  form.FormCreate();
  // The folder line starts empty when the window is created.
  EXPECT_TRUE(form.Label2->text().isEmpty());

  int progressAtEnd = -1;
  user.OnModal([&](forms::TForm&) {
    EXPECT_TRUE(form.CGauge1->isHidden());  // hidden at every activation
    // Choosing a drive alone puts its root into the folder line before any folder is picked.
    ASSERT_TRUE(form.DriveComboBox1->SetDrive('Z'));
    EXPECT_EQ(form.Label2->text().toStdString(), "Z:\\");  // a drive alone fills the line
    ASSERT_TRUE(form.DriveComboBox1->SetDrive('C'));
    ASSERT_TRUE(form.DirectoryListBox1->SetDirectory(kBackup));
    EXPECT_EQ(form.Label2->text().toStdString(), kBackup);
    // The run happens inside Button1Click, so the gauge is read before the window closes and hides
    // it.
    form.Button1Click();
    progressAtEnd = form.CGauge1->Progress();
  });
  // Ok names the box's title and answers the one box the run shows at its end.
  user.Ok("System Files Restored");
  form.ShowModal();

  ExpectSameFiles(c, kBackupBase, kSystem, KeyFileNames(set));
  EXPECT_EQ(c.Read(drive::kK1Dat).size(), 16u);
  // Only the first line is kept, cut to 29 bytes: 31 characters of ASCII become 29.
  EXPECT_EQ(c.ReadText(drive::kSysnameDat), "Thirty-one characters of name");
  EXPECT_EQ(progressAtEnd, 100);
  EXPECT_EQ(LogMessages(c), std::vector<std::string>{"System Restored"});
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text, "System Files have been Restored. ");
  EXPECT_EQ(user.Boxes()[0].flags, core::MB_OK);
  EXPECT_EQ(user.Boxes()[0].cursor, core::Cursor::Default);
  // After a run, the folder line shows the folder base with its trailing backslash.
  EXPECT_EQ(form.Label2->text().toStdString(), kBackupBase);
  EXPECT_TRUE(form.CGauge1->isHidden());
  EXPECT_FALSE(form.isVisible());
  // No nicks.dat is in the backup, and no nick folder is made.
  EXPECT_FALSE(c.Exists(drive::kNickFolder));
}

TEST(RestoreForm, TheCodeBookAndAddressBookQuestionsAnsweredNoAndYes) {
  // The same answer goes to both questions, so each pass checks either both skips or both
  // restores.
  for (int answer : {core::IDNO, core::IDYES}) {
    TempDriveC c;
    WriteKeySet(c, kBackupBase, {1, 1, 1, 1});
    c.Write("C:\\backup\\codebook.dat", Pattern(67 * 2, 7));
    // 305 bytes are three 100-byte Address Book records plus 5 stray bytes.
    c.Write("C:\\backup\\nicks.dat", Pattern(100 * 3 + 5, 8));
    c.Write(drive::kCodeBookDat, "old code book");
    c.Write(drive::kNicksDat, "old address book");
    ScriptedUser user;
    system_forms::TResSys form;
    form.FormCreate();
    user.OnModal([&](forms::TForm&) {
      ASSERT_TRUE(form.DirectoryListBox1->SetDirectory(kBackup));
      form.Button1Click();
    });
    // The queue order must match the order the run asks: Code Book first, then Address Book.
    user.Answer(answer, "Are you Sure?")
        .Answer(answer, "Are you Sure?")
        .Ok("System Files Restored");
    form.ShowModal();

    ASSERT_EQ(user.Boxes().size(), 3u);
    EXPECT_EQ(user.Boxes()[0].text, kCodeBookQuestion);
    EXPECT_EQ(user.Boxes()[1].text, kAddressBookQuestion);
    for (int i : {0, 1}) {
      EXPECT_EQ(user.Boxes()[i].flags, core::MB_YESNO);
      // Both questions are asked mid-run, while the hourglass is still shown.
      EXPECT_EQ(user.Boxes()[i].cursor, core::Cursor::HourGlass);  // the run is still going
    }
    if (answer == core::IDYES) {
      EXPECT_EQ(c.Read(drive::kCodeBookDat), Pattern(67 * 2, 7));
      // Only whole 100-byte records are kept, so 305 bytes become 300.
      EXPECT_EQ(c.Read(drive::kNicksDat), Pattern(100 * 3, 8));
    } else {
      EXPECT_EQ(c.ReadText(drive::kCodeBookDat), "old code book");
      EXPECT_EQ(c.ReadText(drive::kNicksDat), "old address book");
    }
    // The run is logged as restored whether the books were skipped or not.
    EXPECT_EQ(LogMessages(c), std::vector<std::string>{"System Restored"});
    EXPECT_FALSE(form.isVisible());
  }
}

TEST(RestoreForm, AFolderWithoutAKeySetLeavesAnEmptySystemAndMakesNoNickFolder) {
  TempDriveC c;
  // An empty codebook.dat still brings up the question, and a Yes gives an empty Code Book.
  c.Write("C:\\backup\\codebook.dat", "");  // empty, still asked about
  c.Write("C:\\backup\\nicks.dat", Pattern(100, 1));
  c.Write(drive::kCodeBookDat, "old code book");
  ScriptedUser user;
  system_forms::TResSys form;
  form.FormCreate();
  user.OnModal([&](forms::TForm&) { ChooseBackupAndStart(form); });
  user.Answer(core::IDYES, "Are you Sure?").Answer(core::IDYES, "Are you Sure?");
  user.Ok("System Files Restored");
  form.ShowModal();

  // With no key set in the backup, each key file and the system name still become empty files in
  // the system folder.
  for (const auto& name : {"k1.dat", "k2.dat", "k3.txt", "k3.bin", "sysname.dat", "codebook.dat"}) {
    EXPECT_TRUE(c.Exists(kSystem + name)) << name;
    EXPECT_TRUE(c.Read(kSystem + name).empty()) << name;
  }
  // No nick folder is made here either, though nicks.dat was offered and the answer was Yes.
  EXPECT_FALSE(c.Exists(drive::kNickFolder));
  EXPECT_EQ(LogMessages(c), std::vector<std::string>{"System Restored"});
}

TEST(RestoreForm, RefusesWithoutAFolderAndForTheSystemFolderItself) {
  TempDriveC c;
  // The key set sits in the system folder itself, so a restore from there would empty it into
  // itself.
  WriteKeySet(c, kSystem, {1, 1, 1, 1});
  const Bytes k2 = c.Read(drive::kK2Dat);
  ScriptedUser user;
  system_forms::TResSys form;
  form.FormCreate();
  const bool gaugeHidden = form.CGauge1->isHidden();

  user.Ok("No Folder Chosen").Ok("Bad Folder");
  // Pressed before any folder is chosen, so the "No Folder Chosen" box is shown.
  form.Button1Click();
  ASSERT_TRUE(form.DirectoryListBox1->SetDirectory("C:\\QUORIX\\FTP\\SYSTEM\\"));
  // The chooser shows the folder in lower case and without the trailing backslash.
  EXPECT_EQ(form.Label2->text().toStdString(), "C:\\quorix\\ftp\\system");
  form.Button1Click();

  ASSERT_EQ(user.Boxes().size(), 2u);
  EXPECT_EQ(user.Boxes()[0].flags, core::MB_OK);
  EXPECT_EQ(user.Boxes()[1].text,
            "The chosen folder is the system directory itself.  Choose a different folder.");
  EXPECT_EQ(form.Label2->text().toStdString(), "C:\\quorix\\ftp\\system");
  // Neither refusal changes the gauge or writes a log.
  EXPECT_EQ(form.CGauge1->isHidden(), gaugeHidden);
  EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);
  EXPECT_EQ(c.Read(drive::kK2Dat), k2);  // the source was not emptied into itself
  EXPECT_FALSE(c.Exists(drive::kLogDat));
}

TEST(RestoreForm, AFullSystemFolderIsNamedAndNotClaimedRestored) {
  TempDriveC c;
  WriteKeySet(c, kBackupBase, {2, 10, 10, 10});
  // Filling the system folder makes the first file written there, Jw01.txt, fail.
  MOUNT_OR_SKIP(disk, c.Host(drive::kSystemFolder));
  disk.Fill();
  ScriptedUser user;
  system_forms::TResSys form;
  form.FormCreate();
  user.OnModal([&](forms::TForm&) {
    ChooseBackupAndStart(form);
    // A failed run keeps the window open, so the test closes it itself.
    EXPECT_TRUE(form.IsModal());  // the window stays open for another choice
    form.Close();
  });
  user.Ok("Restore Failed");
  form.ShowModal();

  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text,
            kSystem +
                "Jw01.txt could not be written whole.  The System Files have not all been "
                "Restored.");
  EXPECT_EQ(user.Boxes()[0].cursor, core::Cursor::Default);
  // The files the run wrote are removed again, so the full disk holds nothing afterwards.
  EXPECT_EQ(disk.Names(), std::vector<std::string>{});
  // Even after a failure, the folder line shows the folder base and the gauge is hidden.
  EXPECT_EQ(form.Label2->text().toStdString(), kBackupBase);
  EXPECT_TRUE(form.CGauge1->isHidden());
}

// A system folder that fills up part way through: whichever file fails, the run takes back
// the key files it wrote and leaves no k1.dat, so no half key set counts as installed.
TEST(RestoreForm, ARestoreThatRunsOutOfSpaceLeavesNoSystem) {
  // The disk's free space is set in whole pages, so the cases assume 4096-byte pages.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  ASSERT_EQ(page, 4096u) << "the page counts below assume 4 KB pages";
  // Pages each file takes: Jw01.txt 1, Jw01.bin 2, k2.dat 3, k3.txt 3, k3.bin 3,
  // sysname.dat 1, k1.dat 1.
  const struct {
    std::size_t pagesFree;
    std::string failing;
  } cases[] = {
      {3, "k2.dat"}, {6, "k3.txt"}, {9, "k3.bin"}, {12, "sysname.dat"}, {13, "k1.dat"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.failing);
    TempDriveC c;
    WriteKeySet(c, kBackupBase, {1, 100, 100, 100});
    c.Write("C:\\backup\\sysname.dat", "Restored name");
    MOUNT_OR_SKIP(disk, c.Host(drive::kSystemFolder));
    disk.FillLeaving(k.pagesFree * page);
    ScriptedUser user;
    system_forms::TResSys form;
    form.FormCreate();
    user.OnModal([&](forms::TForm&) {
      ChooseBackupAndStart(form);
      form.Close();
    });
    user.Ok("Restore Failed");
    form.ShowModal();

    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].text,
              kSystem + k.failing +
                  " could not be written whole.  The System Files have not all been Restored.");
    // Every file written before the failure is taken back, whichever file failed.
    EXPECT_EQ(disk.Names(), std::vector<std::string>{});
    // k1.dat is written last, so no half key set counts as present.
    EXPECT_FALSE(records::IsSystemPresent());
    EXPECT_FALSE(c.Exists(drive::kLogDat));
  }
}

TEST(RestoreForm, TheRestoreGateShowsTheWindowWhileNoSystemIsPresent) {
  TempDriveC c;
  ScriptedUser user;
  system_forms::TResSys form;
  form.FormCreate();
  // OpenRestoreSystem shows the form through this global. It is cleared afterwards because the
  // form is local and would otherwise leave a dangling pointer.
  system_forms::ResSys = &form;
  user.OnModal([&](forms::TForm& shown) {
    EXPECT_EQ(&shown, &form);
    form.Button2Click();  // Exit copies nothing
  });
  system_forms::OpenRestoreSystem();
  system_forms::ResSys = nullptr;
  // The window is shown because no system is present on the fresh drive.
  EXPECT_EQ(user.ModalCaptions(), std::vector<std::string>{"Restore System"});
  EXPECT_FALSE(c.Exists(drive::kK1Dat));
}

// ---- Copy System -------------------------------------------------------------------------

// Free space as the test sets it; the drive numbers asked are kept.
struct FreeSpace {
  // 1 GiB by default, so the space check passes unless a test lowers it.
  std::int64_t bytes = 1 << 30;
  std::vector<int> asked;
  FreeSpace() {
    // The hook captures this, so a FreeSpace must stay alive and in place for as long as drive
    // code may ask for free space.
    drive::SetDiskFreeForTests([this](int number) {
      asked.push_back(number);
      return bytes;
    });
  }
};

TEST(CopyForm, CopiesTheKeySetAndCodeBookWhenSpaceIsExactlyEnough) {
  TempDriveC c;
  KeySet set{3, 100, 100, 100};
  WriteKeySet(c, kSystem, set);
  c.Write(drive::kSysnameDat, "Fifteen chars!!");
  c.Write(drive::kCodeBookDat, Pattern(67 * 3, 9));
  fs::create_directories(c.Host(kBackup));
  FreeSpace space;
  // The check covers the key set alone: codebook.dat and sysname.dat are copied too, beyond the
  // 53424 bytes.
  space.bytes = 53424;  // exactly the byte total
  ScriptedUser user;
  system_forms::TTransSys form;
  form.FormCreate();
  EXPECT_TRUE(form.CGauge1->isHidden());
  // The Code Book box starts unticked at creation; the activation ticks it.
  EXPECT_FALSE(form.CheckBox1->isChecked());

  int progressAtEnd = -1;
  user.OnModal([&](forms::TForm&) {
    EXPECT_TRUE(form.CheckBox1->isChecked());  // ticked by the activation
    ChooseBackupAndStart(form);
    progressAtEnd = form.CGauge1->Progress();
  });
  user.Ok("System Files Copied");
  form.ShowModal();

  ExpectSameFiles(c, kSystem, kBackupBase, KeyFileNames(set));
  EXPECT_EQ(c.Read("C:\\backup\\codebook.dat"), Pattern(67 * 3, 9));
  // Copy cuts the system name to 10 bytes, where Restore cuts it to 29.
  EXPECT_EQ(c.ReadText("C:\\backup\\sysname.dat"), "Fifteen ch");
  // Only drive C (3) is measured, once per run.
  EXPECT_EQ(space.asked, std::vector<int>{3});
  EXPECT_EQ(progressAtEnd, 100);
  EXPECT_EQ(LogMessages(c), std::vector<std::string>{"System Transferred"});
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text,
            "System Files have been Copied.  The System Files are still present in your system "
            "directory.");
  EXPECT_EQ(user.Boxes()[0].cursor, core::Cursor::Default);
  EXPECT_EQ(form.Label2->text().toStdString(), kBackupBase);
  EXPECT_TRUE(form.CGauge1->isHidden());
  EXPECT_FALSE(form.isVisible());
}

TEST(CopyForm, OneByteShortIsBadDiskSizeAndWritesNothing) {
  TempDriveC c;
  WriteKeySet(c, kSystem, {3, 100, 100, 100});
  fs::create_directories(c.Host(kBackup));
  FreeSpace space;
  space.bytes = 53423;
  ScriptedUser user;
  system_forms::TTransSys form;
  form.FormCreate();
  user.OnModal([&](forms::TForm&) {
    ChooseBackupAndStart(form);
    // After the space refusal the folder line is cleared, so the next press finds no folder.
    EXPECT_TRUE(form.Label2->text().isEmpty());
    // The gauge has been shown at 0 and stays visible after the refusal.
    EXPECT_FALSE(form.CGauge1->isHidden());
    EXPECT_EQ(form.CGauge1->Progress(), 0);
    form.Button1Click();  // pressed again without a new choice
    form.Close();
  });
  user.Ok("Bad Disk Size").Ok("No Folder Chosen");
  form.ShowModal();

  ASSERT_EQ(user.Boxes().size(), 2u);
  EXPECT_EQ(user.Boxes()[0].text,
            "Target Directory does not contain enough disk space to copy your system.  Choose a "
            "different diskette or another drive to perform the Copy.");
  EXPECT_EQ(user.Boxes()[0].cursor, core::Cursor::Default);
  // The space check comes before any write, so the backup folder stays empty.
  EXPECT_TRUE(fs::is_empty(c.Host(kBackup)));
  EXPECT_FALSE(c.Exists(drive::kLogDat));
}

TEST(CopyForm, IncludeCodeBookIsTickedAgainOnEveryShowing) {
  TempDriveC c;
  WriteKeySet(c, kSystem, {1, 1, 1, 1});
  c.Write(drive::kCodeBookDat, Pattern(67, 9));
  c.Write("C:\\backup\\codebook.dat", "old code book");
  FreeSpace space;
  ScriptedUser user;
  system_forms::TTransSys form;
  form.FormCreate();

  user.OnModal([&](forms::TForm&) {
    // Unticking inside this showing stops the Code Book from being copied in this run.
    form.CheckBox1->setChecked(false);
    ChooseBackupAndStart(form);
  });
  user.Ok("System Files Copied");
  form.ShowModal();
  EXPECT_EQ(c.ReadText("C:\\backup\\codebook.dat"), "old code book");

  // The next showing starts from the last folder; a lower-case drive letter is measured
  // on the current drive.
  user.OnModal([&](forms::TForm&) {
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_EQ(form.Label2->text().toStdString(), kBackupBase);
    // With a lower-case letter, DriveNumber gives 0, so free space is asked of the current drive.
    form.Label2->setText("c:\\backup");
    form.Button1Click();
  });
  user.Ok("System Files Copied");
  form.ShowModal();
  EXPECT_EQ(c.Read("C:\\backup\\codebook.dat"), Pattern(67, 9));
  // 3 for the chosen C:\backup, then 0 for the lower-case "c:\backup".
  EXPECT_EQ(space.asked, (std::vector<int>{3, 0}));
  // Each completed copy adds its own log record.
  EXPECT_EQ(LogMessages(c), (std::vector<std::string>{"System Transferred", "System Transferred"}));
}

TEST(CopyForm, ACopyToAFullFileSystemTellsTheBackupIsNotGood) {
  TempDriveC c;
  WriteKeySet(c, kSystem, {2, 10, 10, 10});
  MOUNT_OR_SKIP(disk, c.Host(kBackup));
  disk.Fill();
  // The default 1 GiB lets the space check pass, so the failure comes from the write itself.
  FreeSpace space;  // the space check passes: the disk fills up in spite of it
  ScriptedUser user;
  system_forms::TTransSys form;
  form.FormCreate();
  user.OnModal([&](forms::TForm&) {
    ChooseBackupAndStart(form);
    EXPECT_TRUE(form.IsModal());
    form.Close();
  });
  user.Ok("Copy Failed");
  form.ShowModal();

  ASSERT_EQ(user.Boxes().size(), 1u);
  // The message names the first file that failed, then says the system folder still holds the
  // System Files.
  EXPECT_EQ(user.Boxes()[0].text,
            "C:\\backup\\Jw01.txt could not be written whole.  The copy is not a good backup of "
            "your system.  The System Files are still present in your system directory.");
  // The copy takes back what it wrote, and a failed copy writes no log record.
  EXPECT_EQ(disk.Names(), std::vector<std::string>{});
  EXPECT_EQ(LogMessages(c), std::vector<std::string>{});
}

}  // namespace
}  // namespace corvane
