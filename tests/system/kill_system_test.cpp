/*
 * Runs KillSystemFiles against a temporary drive C that the fixture builds, and answers its
 * message boxes from a script. After a Yes, every key file must be overwritten record by record
 * and then removed, while setup.dat, the log and any foreign file stay byte for byte as they were.
 * The global hook set by SetBeforeRemoveForTests runs just before each removal. Tests use it to
 * copy a file's contents or to put a folder in its place, and the fixture destructor clears it.
 * Other tests cover No and Cancel, a missing k1.dat, logging, missing files, files left in place,
 * and wheel-set names that climb out of the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/ui.h"
#include "platform/drive/known_paths.h"
#include "system/code_book.h"
#include "system/kill_system.h"
#include "system/records/key_records.h"
#include "system/records/system_log.h"
#include "system/records/system_present.h"
#include "tests/support/host_file.h"
#include "tests/support/pattern.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using records::Bytes;
using test::ScriptedAnswers;
using test::TempDriveC;

// The Boxes checks compare whole strings, so this text must match the shown question exactly,
// including the double spaces.
const std::string kQuestion =
    "You must have a backup of your System Files before Killing them.  If you have not used the "
    "Copy system option for this system, you should do it before you take this option.  Do you "
    "wish to Kill the System Files?";
const std::string kKilled =
    "System Files have been Killed.  You must either create a new system or perform a Restore "
    "before any cryptions can take place.";

using test::Pattern;

class KillSystem : public ::testing::Test {
 protected:
  // The hook is global state and its lambdas capture test locals by reference, so it is cleared
  // even when a test fails part way.
  ~KillSystem() override { system::SetBeforeRemoveForTests({}); }

  // A key set with the given wheel sets, a code book of two entries and 6 stray bytes, and
  // the files Kill must leave alone.
  void MakeSystem(const std::vector<std::string>& wheelSets) {
    // k1.dat holds one encoded WheelSetRecord per name, back to back, so the kill sees the same
    // sets in the same order.
    Bytes k1;
    for (const auto& name : wheelSets) {
      Bytes r = records::WheelSetRecord{name}.Encode();
      k1.insert(k1.end(), r.begin(), r.end());
      drive.Write(records::TextWheelFile(name), Pattern(records::kTextWheelFileSize, 1));
      drive.Write(records::BinaryWheelFile(name), Pattern(records::kBinaryWheelFileSize, 2));
    }
    drive.Write(drive::kK1Dat, k1);
    // Three whole 104-byte scheme records.
    drive.Write(drive::kK2Dat, Pattern(3 * 104, 3));
    // Two whole 110-byte parameter records.
    drive.Write(drive::kK3Txt, Pattern(2 * 110, 4));
    drive.Write(drive::kK3Bin, Pattern(2 * 110 + 5, 5));  // a trailing partial record
    drive.Write(drive::kSysnameDat, "MySystem");
    // 140 bytes hold two 67-byte entries, 2 × 67 = 134, with a 6-byte tail that the wipe must
    // leave untouched.
    drive.Write(drive::kCodeBookDat, Pattern(140, 6));
    // Neither setup.dat nor the log is a key file, and the first test expects both unchanged after
    // the kill.
    drive.Write(drive::kSetupDat, Pattern(265, 7));
    drive.Write(drive::kLogDat, Pattern(60, 8));
    // A foreign file in the system folder must survive, because Kill removes only the files it
    // names and not the folder.
    drive.Write(drive::SystemFile("notes.txt"), "not ours");
  }

  // The paths Kill must remove for these sets are both wheel files of each set, then k1, k2, k3
  // text and binary, the system name and the code book; setup and log are not among them.
  std::vector<std::string> KeyFiles(const std::vector<std::string>& wheelSets) {
    std::vector<std::string> files;
    for (const auto& name : wheelSets) {
      files.push_back(records::TextWheelFile(name));
      files.push_back(records::BinaryWheelFile(name));
    }
    for (auto path : {drive::kK1Dat, drive::kK2Dat, drive::kK3Txt, drive::kK3Bin,
                      drive::kSysnameDat, drive::kCodeBookDat})
      files.emplace_back(path);
    return files;
  }

  // Every file of drive C with its content.
  std::map<fs::path, Bytes> Snapshot() {
    std::map<fs::path, Bytes> all;
    // Only regular files are kept, so an empty folder left behind does not add to the size check.
    for (const auto& entry : fs::recursive_directory_iterator(drive.Root())) {
      if (!entry.is_regular_file()) continue;
      all[entry.path()] = test::ReadHostFile<Bytes>(entry.path());
    }
    return all;
  }

  ScriptedAnswers user;
  TempDriveC drive;
};

TEST_F(KillSystem, KillsEveryFileOfATwoWheelSetSystem) {
  // These names fill their 8-byte slots with no NUL, so the kill must still split k1.dat into two
  // sets.
  const std::vector<std::string> sets = {"Abcdef01", "Abcdef02"};  // full 8-character names
  MakeSystem(sets);
  auto before = Snapshot();
  user.Answer(core::IDYES, "Are you Sure?").Ok("System Files Killed");

  // false appends no log record, so the log must match its snapshot exactly.
  system::KillSystemFiles(/*appendLogRecord=*/false);

  for (const auto& path : KeyFiles(sets)) EXPECT_FALSE(drive.Exists(path)) << path;
  EXPECT_FALSE(records::IsSystemPresent());
  auto after = Snapshot();
  for (auto path :
       {drive::kSetupDat, drive::kLogDat, std::string_view("c:\\quorix\\ftp\\system\\notes.txt")}) {
    fs::path host = drive.Host(path);
    EXPECT_EQ(after[host], before[host]) << path;
  }
  // Only setup.dat, the log and notes.txt remain, and any temporary or leftover file would push
  // the count above 3.
  EXPECT_EQ(after.size(), 3u) << "nothing else is left or made";

  ASSERT_EQ(user.Boxes().size(), 2u);
  EXPECT_EQ(user.Boxes()[0].text, kQuestion);
  EXPECT_EQ(user.Boxes()[0].flags, core::MB_YESNOCANCEL);
  EXPECT_EQ(user.Boxes()[1].text, kKilled);
  EXPECT_EQ(user.Boxes()[1].flags, core::MB_OK);
  // Each box is shown with the default cursor, and the default cursor is back afterwards, although
  // the wipe itself runs under the hourglass.
  for (const auto& box : user.Boxes()) EXPECT_EQ(box.cursor, core::Cursor::Default);
  EXPECT_EQ(core::CurrentCursor(), core::Cursor::Default);
}

TEST_F(KillSystem, EveryWholeRecordHoldsItsFillerJustBeforeRemoval) {
  const std::vector<std::string> sets = {"Jw01", "Jw02"};
  MakeSystem(sets);
  auto before = Snapshot();
  std::vector<std::pair<std::string, Bytes>> removed;
  // The hook copies each file as it stands just before removal, which records the order of removal
  // and proves the overwrite came first.
  system::SetBeforeRemoveForTests([&](std::string_view path) {
    removed.emplace_back(std::string(path), drive.Read(path));
    EXPECT_EQ(core::CurrentCursor(), core::Cursor::HourGlass)
        << "the wipe runs under the hourglass";
  });
  user.Answer(core::IDYES).Ok();
  system::KillSystemFiles(false);

  // Each file in the order of the kill, its record size and filler (0: not overwritten).
  struct Expected {
    std::string path;
    std::size_t recordSize;
    char filler;
  };
  // k1.dat is wiped with '#' in 8-byte records, the code book with 'B' in 67-byte records and the
  // rest with '@'. sysname.dat is removed unwiped, which a record size of 0 marks here.
  const std::vector<Expected> expected = {
      {records::TextWheelFile("Jw01"), 94, '@'}, {records::BinaryWheelFile("Jw01"), 256, '@'},
      {records::TextWheelFile("Jw02"), 94, '@'}, {records::BinaryWheelFile("Jw02"), 256, '@'},
      {std::string(drive::kK1Dat), 8, '#'},      {std::string(drive::kK2Dat), 104, '@'},
      {std::string(drive::kK3Txt), 110, '@'},    {std::string(drive::kK3Bin), 110, '@'},
      {std::string(drive::kSysnameDat), 0, 0},   {std::string(drive::kCodeBookDat), 67, 'B'},
  };
  ASSERT_EQ(removed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [path, content] = removed[i];
    const Expected& want = expected[i];
    SCOPED_TRACE(want.path);
    EXPECT_EQ(path, want.path);
    if (want.recordSize == 0) {
      EXPECT_EQ(std::string(content.begin(), content.end()), "MySystem");
      continue;
    }
    // The size must match the original because the wipe writes in place and never truncates or
    // grows the file.
    const Bytes& original = before[drive.Host(want.path)];
    ASSERT_EQ(content.size(), original.size());
    // This rounds down to whole records. For k3.bin, 225 / 110 = 2, so whole = 220 and 5 bytes
    // stay; for the code book, 140 / 67 = 2, so whole = 134 and 6 bytes stay.
    std::size_t whole = content.size() / want.recordSize * want.recordSize;
    // Every listed file holds at least one whole record, so the filler comparison below always
    // checks something.
    EXPECT_GT(whole, 0u);
    EXPECT_EQ(Bytes(content.begin(), content.begin() + whole),
              Bytes(whole, static_cast<std::uint8_t>(want.filler)));
    // A trailing partial record (k3.bin, the code book) is no record: it is left as it was.
    EXPECT_EQ(Bytes(content.begin() + whole, content.end()),
              Bytes(original.begin() + whole, original.end()));
  }
}

TEST_F(KillSystem, NoOrCancelChangesNothing) {
  for (int answer : {core::IDNO, core::IDCANCEL}) {
    SCOPED_TRACE(answer);
    // Each round rebuilds the system and takes its own snapshot.
    MakeSystem({"Jw01"});
    auto before = Snapshot();
    user.Answer(answer, "Are you Sure?");
    // true asks for a log record, so an unchanged log also shows that a declined kill logs
    // nothing.
    system::KillSystemFiles(true);
    EXPECT_EQ(Snapshot(), before);
  }
  // Each round shows only its one question, which gives 2 boxes over both rounds.
  EXPECT_EQ(user.Boxes().size(), 2u) << "nothing is shown after the question";
  EXPECT_EQ(core::CurrentCursor(), core::Cursor::Default);
}

TEST_F(KillSystem, RefusesWithoutASystem) {
  MakeSystem({"Jw01"});
  // Only k1.dat is removed, yet IsSystemPresent turns false and Kill refuses before asking
  // anything.
  fs::remove(drive.Host(drive::kK1Dat));
  auto before = Snapshot();
  user.Ok("System Not in Place");
  system::KillSystemFiles(true);
  EXPECT_EQ(user.Boxes().at(0).text, "No System Files are currently present in your system.");
  EXPECT_EQ(user.Boxes().at(0).flags, core::MB_OK);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(KillSystem, OnlyTheMessageWindowsKillIsLogged) {
  // A fixed clock makes the time stamp of the appended record predictable.
  const core::LocalDateTime when{2026, 3, 5, 9, 7, 3};
  core::SetClockForTests([when] { return when; });
  // With false the log must stay as it was, and with true exactly one encoded record must be added
  // at its end.
  for (bool logged : {false, true}) {
    SCOPED_TRACE(logged);
    MakeSystem({"Jw01"});
    // MakeSystem rewrites the log in each round, so the first round's result does not carry into
    // the second.
    Bytes log = drive.Read(drive::kLogDat);
    user.Answer(core::IDYES).Ok("System Files Killed");
    system::KillSystemFiles(logged);
    if (logged) {
      Bytes entry = records::EncodeLogRecord("System Killed", when);
      log.insert(log.end(), entry.begin(), entry.end());
    }
    EXPECT_EQ(drive.Read(drive::kLogDat), log);
  }
}

TEST_F(KillSystem, MissingFilesArePassedOverSilently) {
  // k1.dat names Jw01 but neither of its wheel files exists.
  drive.Write(drive::kK1Dat, records::WheelSetRecord{"Jw01"}.Encode());  // no wheel files
  drive.Write(drive::kK3Txt, Pattern(110, 1));                           // no k2.dat, k3.bin
  drive.Write(drive::kSysnameDat, "Name");                               // no code book
  user.Answer(core::IDYES).Ok("System Files Killed");
  system::KillSystemFiles(false);
  // Missing files still end with the full success notice.
  EXPECT_EQ(user.Boxes().back().text, kKilled);
  for (auto path :
       {drive::kK1Dat, drive::kK3Txt, drive::kSysnameDat, drive::kK2Dat, drive::kCodeBookDat})
    EXPECT_FALSE(drive.Exists(path)) << path;
  EXPECT_FALSE(drive.Exists(records::TextWheelFile("Jw01"))) << "a missing file is not made";
}

TEST_F(KillSystem, AFileLeftInPlaceIsNamedNotReportedKilled) {
  struct Case {
    const char* what;
    std::string left;
  };
  // A file can stay in two ways. Either a folder stands where the binary wheel file belongs, so it
  // cannot be opened for overwriting, or the hook swaps k2.dat for a folder after its overwrite
  // and just before its removal.
  for (const Case& c : {Case{"cannot be overwritten", records::BinaryWheelFile("Jw01")},
                        Case{"cannot be removed", std::string(drive::kK2Dat)}}) {
    SCOPED_TRACE(c.what);
    MakeSystem({"Jw01"});
    Bytes log = drive.Read(drive::kLogDat);
    fs::path blocker = drive.Host(c.left);
    if (c.left == records::BinaryWheelFile("Jw01")) {
      // A non-empty folder where the file should be: no one, root included, can open it
      // for writing or unlink it.
      fs::remove(blocker);
      fs::create_directories(blocker / "inside");
    } else {
      // Overwritten fine, but at the moment of removal a folder stands in its place.
      system::SetBeforeRemoveForTests([&](std::string_view path) {
        // Only k2.dat is blocked, and every other file goes normally.
        if (path != c.left) return;
        fs::remove(blocker);
        fs::create_directories(blocker / "inside");
      });
    }
    user.Answer(core::IDYES).Ok("System Files Not Killed");
    system::KillSystemFiles(true);
    // The hook captures this iteration's blocker and case by reference, so it is cleared before
    // they go out of scope.
    system::SetBeforeRemoveForTests({});

    // With one file left, the notice ends with that path after a blank line.
    EXPECT_EQ(user.Boxes().back().text,
              "The System Files could not all be Killed.  These files could not be overwritten "
              "or removed and are still in place:\n\n" +
                  c.left);
    EXPECT_TRUE(fs::exists(blocker));
    for (const auto& path : KeyFiles({"Jw01"})) {
      if (path == c.left) continue;
      EXPECT_FALSE(drive.Exists(path)) << path;
    }
    EXPECT_EQ(drive.Read(drive::kLogDat), log) << "an unfinished kill is not logged as done";
    EXPECT_EQ(core::CurrentCursor(), core::Cursor::Default);
    // Removing the folder lets the next case's MakeSystem write a file at that path.
    fs::remove_all(blocker);
  }
}

TEST_F(KillSystem, AWheelSetNameCannotReachOutsideTheSystemFolder) {
  // "..\..\ab" would name c:\quorix\ab.txt and c:\quorix\ab.bin.
  drive.Write(drive::kK1Dat, records::WheelSetRecord{"..\\..\\ab"}.Encode());
  // This file lies at the path the bad name would reach, and its content must stay intact.
  drive.Write("c:\\quorix\\ab.txt", "someone else's file");
  user.Answer(core::IDYES).Ok("System Files Killed");
  system::KillSystemFiles(false);
  EXPECT_EQ(drive.ReadText("c:\\quorix\\ab.txt"), "someone else's file");
  // k1.dat is still removed, so the bad name is passed over rather than stopping the kill.
  EXPECT_FALSE(drive.Exists(drive::kK1Dat));
}

TEST(WipeRecordsInPlace, MissingFileIsNeitherMadeNorReported) {
  ScriptedAnswers user;
  TempDriveC drive;
  // A file that does not exist counts as success, and no file is created for it.
  EXPECT_TRUE(system::WipeRecordsInPlace(drive::kK2Dat, 104, '@'));
  EXPECT_FALSE(drive.Exists(drive::kK2Dat));
}

}  // namespace
}  // namespace corvane
