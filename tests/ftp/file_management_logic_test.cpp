// The file management's logic without a window or a server: the run of questions, the reload
// that follows each operation, local paths and their limit, renames that never replace a file,
// the hand-over files, and how remote names are shown.
#include "ftp/file_management.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ftp/hand_over.h"
#include "ftp/remote_names.h"
#include "platform/drive/known_paths.h"
#include "platform/qtcore/decode.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using test::ScriptedAnswers;
using test::TempDriveC;
using Texts = std::vector<std::string>;

// ConfirmEach asks about each entry in turn and acts on a Yes. No skips to the next entry. Cancel,
// or an act that returns false, ends the run. For example, answers No, Yes, Yes act on "b" and "c"
// after three boxes. With "b" failing, Yes, Yes act on "a" and "b" and stop after two boxes, so
// "c" is never asked about.
TEST(ConfirmEach, YesActsNoSkipsCancelEndsTheRun) {
  const struct {
    std::vector<int> answers;
    Texts acted;
    // The number of boxes the run shows, which is also how many scripted answers the loop below
    // queues.
    int asked;
    std::string failing = "";  // an entry whose act fails, which ends the run
  } cases[] = {
      {{core::IDYES, core::IDCANCEL}, {"a"}, 2},
      {{core::IDNO, core::IDNO, core::IDNO}, {}, 3},
      {{core::IDNO, core::IDYES, core::IDYES}, {"b", "c"}, 3},
      {{core::IDCANCEL}, {}, 1},
      {{core::IDYES, core::IDYES, core::IDYES}, {"a", "b", "c"}, 3},
      {{core::IDYES, core::IDYES, core::IDYES}, {"a", "b"}, 2, "b"},
      {{core::IDNO, core::IDYES}, {"b"}, 2, "b"},
  };
  for (const auto& c : cases) {
    // A fresh ScriptedAnswers for each case, so the boxes of one case are never counted in the
    // next.
    ScriptedAnswers user;
    // Only the first `asked` answers are queued. The extra third answer in the first case is never
    // scripted, because Cancel ends the run at the second box.
    for (std::size_t i = 0; i < c.answers.size() && static_cast<int>(i) < c.asked; ++i)
      user.Answer(c.answers[i], "Are You Sure?");
    Texts acted;
    // The returned count equals the number of acts that ran, including one that failed. In the
    // case with "b" failing, the count is 2.
    const int yes = ftp::ConfirmEach(
        {"a", "b", "c"}, [](const std::string& e) { return "Delete " + e + "?"; },
        [&](const std::string& e) {
          acted.push_back(e);
          return e != c.failing;
        });
    EXPECT_EQ(acted, c.acted);
    EXPECT_EQ(yes, static_cast<int>(c.acted.size()));
    // An assert, not an expect: every case asks at least once, and it stops the case before
    // Boxes()[0] is read from a list that is too short.
    ASSERT_EQ(static_cast<int>(user.Boxes().size()), c.asked);
    // The first box always asks about "a", whatever the answers, because the run starts at the
    // first entry and builds its question with the given text function.
    EXPECT_EQ(user.Boxes()[0].text, "Delete a?");
    EXPECT_EQ(user.Boxes()[0].flags, core::MB_YESNOCANCEL);
  }
}

// The exact wording is pinned down, including the leading blank of the remote questions and the
// two spaces between the sentences.
TEST(ConfirmEach, TheQuestionsReadAsTheUserSeesThem) {
  EXPECT_EQ(ftp::LocalDeleteQuestion("C:\\data\\a.txt"),
            "File C:\\data\\a.txt is selected for Deletion.  Do you wish to Delete this file?");
  EXPECT_EQ(ftp::RemoteDeleteQuestion("r.txt"),
            " The Remote File r.txt is selected for Deletion.  Do you wish to Delete this file?");
  EXPECT_EQ(ftp::RemoteDeleteDirQuestion("old"),
            " The Remote Directory old is selected for Deletion.  Do you wish to Delete this "
            "Directory?");
  EXPECT_EQ(ftp::RemoteEditQuestion("n.txt"),
            " The Remote File n.txt is selected for Editing.  Do you wish to Edit this file?");
}

// ReloadAfter picks a reload from the operation and the number of its calls. Zero calls never
// reload. Delete reloads only the file list, while Rename, MakeDir and DeleteDir reload fully.
// Edit reloads nothing even after a call.
TEST(RemoteReloads, EachOperationIsFollowedByItsReload) {
  using ftp::RemoteOperation;
  using ftp::RemoteReload;
  const struct {
    RemoteOperation operation;
    int calls;
    RemoteReload reload;
  } cases[] = {
      {RemoteOperation::Delete, 1, RemoteReload::FileList},
      {RemoteOperation::Delete, 0, RemoteReload::None},
      {RemoteOperation::Rename, 2, RemoteReload::Full},
      {RemoteOperation::Rename, 0, RemoteReload::None},
      {RemoteOperation::MakeDir, 1, RemoteReload::Full},
      {RemoteOperation::DeleteDir, 1, RemoteReload::Full},
      {RemoteOperation::DeleteDir, 0, RemoteReload::None},
      {RemoteOperation::Edit, 1, RemoteReload::None},
  };
  // The operation's number and the call count are printed so a failure names its case.
  for (const auto& c : cases)
    EXPECT_EQ(ftp::ReloadAfter(c.operation, c.calls), c.reload)
        << static_cast<int>(c.operation) << " " << c.calls;
}

// The folder has 243 characters. With the back slash and an 11-letter name that makes 255, which
// the local limit takes, and a 12-letter name makes 256, which it refuses. The editor's limit
// refuses 255 and takes 254, a 10-letter name. A Latin-1 byte counts as one character: 243 + 1 +
// 10 + 1 = 255 is taken.
TEST(LocalPaths, APathOverItsLimitIsRefusedNotCutCountedAsItsMessageSays) {
  const std::string folder = "C:\\" + std::string(240, 'f');  // 243 characters
  const std::string cyrillic = "\xd0\x96";                    // one letter, two bytes
  std::string wide = "C:\\";
  // 3 + 142 = 145 characters and 3 + 284 = 287 bytes. With the back slash and "name" the path has
  // 150 characters but 292 bytes.
  for (int i = 0; i < 142; ++i) wide += cyrillic;  // 145 characters, 287 bytes
  const struct {
    std::string folder;
    std::string name;
    ftp::PathLimit limit;
    bool taken;
    const char* unit;  // as the refusal says it
  } cases[] = {
      {folder, std::string(11, 'n'), ftp::kLocalPathLimit, true, "characters"},   // 255
      {folder, std::string(12, 'n'), ftp::kLocalPathLimit, false, "characters"},  // 256
      {folder, std::string(11, 'n'), ftp::kEditPathLimit, false, "bytes"},        // the editor's
      {folder, std::string(10, 'n'), ftp::kEditPathLimit, true, "bytes"},
      // Two-byte letters: 287 bytes, but 150 characters, well within 255 characters.
      {wide, "name", ftp::kLocalPathLimit, true, "characters"},
      // edit.dat is read by bytes: the same path is over the editor's limit.
      {wide, "name", ftp::kEditPathLimit, false, "bytes"},
      // A Latin-1 byte is one character.
      {folder, std::string(10, 'n') + "\xe9", ftp::kLocalPathLimit, true, "characters"},
      {folder, std::string(11, 'n') + "\xe9", ftp::kLocalPathLimit, false, "characters"},
  };
  for (const auto& c : cases) {
    auto path = ftp::LocalPath(c.folder, c.name, c.limit);
    EXPECT_EQ(path.has_value(), c.taken) << c.name << " " << c.limit.most;
    if (path) {
      EXPECT_EQ(*path, c.folder + "\\" + c.name);
    }
    // The refusal text is built for every case, taken or not, and each case checks that it names
    // its own limit and unit.
    const std::string refusal = ftp::PathTooLongText(c.folder, c.name, c.limit);
    EXPECT_NE(refusal.find("is longer than " + std::to_string(c.limit.most) + " " + c.unit + "."),
              std::string::npos)
        << refusal;
  }
  // A folder that already ends in a back slash gets no second one.
  EXPECT_EQ(ftp::LocalPath("C:\\", "a.txt", ftp::kLocalPathLimit), "C:\\a.txt");
  // The edit copy's place depends only on the remote name, under a fixed tmp folder.
  EXPECT_EQ(ftp::RemoteEditCopyPath("n.txt"), "c:\\quorix\\ftp\\tmp\\n.txt");
  // The refusal shows a Latin-1 name readably, not as a broken character.
  EXPECT_NE(ftp::PathTooLongText(folder, std::string(12, 'n') + "\xe9", ftp::kLocalPathLimit)
                .find("nnnnnnnnnnnn\xc3\xa9 is longer"),
            std::string::npos);
}

// Each failed edit moves the copy into the unsent folder. The first keeps the name and later ones
// add " (2)", " (3)" before the extension. A name with only a leading dot, like ".profile", gets
// the number at its end.
TEST(UnsentEdits, AnEditThatWasNotSentIsMovedWhereNoDownloadWritesNeverOverAnother) {
  TempDriveC drive;
  const struct {
    std::string name;
    std::vector<std::string> kept;  // where three failed edits of it are kept, in turn
  } cases[] = {
      {"notes.txt",
       {"c:\\quorix\\ftp\\unsent\\notes.txt", "c:\\quorix\\ftp\\unsent\\notes (2).txt",
        "c:\\quorix\\ftp\\unsent\\notes (3).txt"}},
      {".profile",
       {"c:\\quorix\\ftp\\unsent\\.profile", "c:\\quorix\\ftp\\unsent\\.profile (2)",
        "c:\\quorix\\ftp\\unsent\\.profile (3)"}},
      {"caf\xe9",
       {"c:\\quorix\\ftp\\unsent\\caf\xe9", "c:\\quorix\\ftp\\unsent\\caf\xe9 (2)",
        "c:\\quorix\\ftp\\unsent\\caf\xe9 (3)"}},
  };
  for (const auto& c : cases) {
    const std::string copy = ftp::RemoteEditCopyPath(c.name);
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      const std::string edit = "edit " + std::to_string(i) + " of " + c.name;
      // The same copy path is written again each round, since the previous round moved its file
      // away.
      drive.Write(copy, edit);
      EXPECT_EQ(ftp::KeepUnsentEdit(copy, c.name), c.kept[i]);
      EXPECT_FALSE(drive.Exists(copy));
      // Every earlier kept file still holds its own text, so no later keep wrote over it.
      for (std::size_t j = 0; j <= i; ++j)
        EXPECT_EQ(drive.ReadText(c.kept[j]), "edit " + std::to_string(j) + " of " + c.name);
    }
    // The next Edit File finds them all, in their order.
    EXPECT_EQ(ftp::KeptUnsentEdits(c.name), c.kept);
    const std::string told = ftp::UnsentEditText("550 Cannot store", c.name, c.kept[0]);
    // rfind at position 0 checks a prefix: the server's reply comes first, followed by a period.
    EXPECT_EQ(told.rfind("550 Cannot store.  The edited ", 0), 0u) << told;
    EXPECT_NE(
        told.find(qtcore::ReadablePath(c.kept[0]) + ", where no later Edit File replaces it."),
        std::string::npos)
        << told;
  }
  // Names that only look like a kept edit's.
  for (const char* decoy :
       {"notes (x).txt", "notes (02).txt", "notes (2).txt.bak", "notes.txt (2)", "other.txt"})
    drive.Write("c:\\quorix\\ftp\\unsent\\" + std::string(decoy), "not an edit of notes.txt");
  // "notes (10).txt" must come after "notes (3).txt", although "(10)" sorts before "(2)" as text.
  // The list is ordered by number, and the decoys above are not listed at all.
  drive.Write("c:\\quorix\\ftp\\unsent\\notes (10).txt", "the tenth");
  Texts all = cases[0].kept;
  all.push_back("c:\\quorix\\ftp\\unsent\\notes (10).txt");
  EXPECT_EQ(ftp::KeptUnsentEdits("notes.txt"), all);
  // A name with no kept edit gives an empty list, not an error.
  EXPECT_EQ(ftp::KeptUnsentEdits("never.txt"), Texts{});
  // The Latin-1 name is shown as UTF-8 in both the name and the path.
  EXPECT_EQ(
      ftp::KeptUnsentEditsText("caf\xe9", {"c:\\quorix\\ftp\\unsent\\caf\xe9"}),
      "An edit of caf\xc3\xa9 that was not sent is kept in c:\\quorix\\ftp\\unsent\\caf\xc3\xa9.  "
      "The server's copy of caf\xc3\xa9 opens now.");
  // The unsent folder is the program's own: owner-only.
  struct stat st {};
  // The permission bits are read from the host path of the unsent folder.
  ASSERT_EQ(::stat(drive.Host(drive::kUnsentFolder).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Where the copy cannot be moved it stays, and the user is told it is kept only there.
  const std::string copy = ftp::RemoteEditCopyPath("stuck.txt");
  drive.Write(copy, "stuck");
  // With a plain file where the unsent folder should be, the move cannot happen. KeepUnsentEdit
  // then returns the copy's own path and leaves its text in place.
  std::filesystem::remove_all(drive.Host(drive::kUnsentFolder));
  drive.Write("c:\\quorix\\ftp\\unsent", "a file where the folder should be");
  EXPECT_EQ(ftp::KeepUnsentEdit(copy, "stuck.txt"), copy);
  EXPECT_EQ(drive.ReadText(copy), "stuck");
  EXPECT_NE(ftp::UnsentEditText("421 Gone", "stuck.txt", copy)
                .find("c:\\quorix\\ftp\\tmp\\stuck.txt only: copy it elsewhere"),
            std::string::npos);
}

// The rename to "B.TXT" is refused because "b.txt" exists, although the two names differ in case.
// Both files keep their text. Renaming "c.txt" to "C.txt" is allowed because it is the same file.
TEST(LocalRename, NeverReplacesAnotherFileAndMayChangeCase) {
  TempDriveC drive;
  drive.Write("c:\\d\\a.txt", "a");
  drive.Write("c:\\d\\b.txt", "b");
  EXPECT_FALSE(ftp::RenameLocalFile("c:\\d\\a.txt", "c:\\d\\B.TXT"));
  EXPECT_EQ(drive.ReadText("c:\\d\\a.txt"), "a");
  EXPECT_EQ(drive.ReadText("c:\\d\\b.txt"), "b");

  EXPECT_TRUE(ftp::RenameLocalFile("c:\\d\\a.txt", "c:\\d\\c.txt"));
  EXPECT_FALSE(drive.Exists("c:\\d\\a.txt"));
  EXPECT_EQ(drive.ReadText("c:\\d\\c.txt"), "a");

  EXPECT_TRUE(ftp::RenameLocalFile("c:\\d\\c.txt", "c:\\d\\C.txt"));
  // A case-only rename is checked through the host root, where the two spellings are different
  // names.
  EXPECT_TRUE(std::filesystem::exists(drive.Root() / "d" / "C.txt"));
  EXPECT_FALSE(std::filesystem::exists(drive.Root() / "d" / "c.txt"));
  // A missing source gives false rather than creating anything.
  EXPECT_FALSE(ftp::RenameLocalFile("c:\\d\\missing.txt", "c:\\d\\x.txt"));
}

// Repeat concatenates a multi-byte letter `times` times, which std::string(n, c) cannot do because
// it repeats a single char.
std::string Repeat(const std::string& letter, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += letter;
  return out;
}

TEST(HandOverFiles, WrittenWholeReadAsTheirFirstLineUpToTheLimit) {
  TempDriveC drive;
  const std::string name(100, 'x');
  // Write stores the text whole with no line end. Read then cuts at kNameLimit characters: 100 'x'
  // come back as 79.
  ASSERT_TRUE(ftp::Write(drive::kRenDat, name));
  EXPECT_EQ(drive.ReadText(drive::kRenDat), name);  // no line end
  EXPECT_EQ(ftp::Read(drive::kRenDat, ftp::kNameLimit), std::string(79, 'x'));

  // A shorter text leaves nothing of the longer one.
  ASSERT_TRUE(ftp::Write(drive::kRenDat, "short"));
  // A shorter write truncates the file, so no tail of the earlier 100 characters remains.
  EXPECT_EQ(drive.ReadText(drive::kRenDat), "short");

  const struct {
    std::string content;
    std::size_t limit;
    std::string read;
  } cases[] = {
      {"first\r\nsecond", 79, "first"},
      {"first\nsecond", 79, "first"},
      {"", 79, ""},
      // Limits count characters: é is the 79th, whole; the 80th is left out whole.
      {std::string(78, 'a') + "\xc3\xa9", 79, std::string(78, 'a') + "\xc3\xa9"},
      {std::string(79, 'a') + "\xc3\xa9", 79, std::string(79, 'a')},
      {Repeat("\xd0\x96", 100), 79, Repeat("\xd0\x96", 79)},          // two-byte letters
      {Repeat("\xe6\x97\xa5", 100), 79, Repeat("\xe6\x97\xa5", 79)},  // three-byte ones
      {std::string(100, '\xe9'), 79, std::string(79, '\xe9')},        // Latin-1 bytes
      {std::string(300, 'p'), 254, std::string(254, 'p')},
  };
  // The same hand-over file is rewritten for each case before it is read.
  for (const auto& c : cases) {
    drive.Write(drive::kCreateDat, c.content);
    EXPECT_EQ(ftp::Read(drive::kCreateDat, c.limit), c.read) << c.content;
  }

  // Take reads like Read and then deletes the file, so a second Read finds nothing. Take on a file
  // that was never written also gives nullopt.
  EXPECT_EQ(ftp::Take(drive::kCreateDat, 254), std::string(254, 'p'));
  EXPECT_FALSE(drive.Exists(drive::kCreateDat));
  EXPECT_EQ(ftp::Read(drive::kCreateDat, 79), std::nullopt);
  EXPECT_EQ(ftp::Take(drive::kRemoteCrt, 79), std::nullopt);

  // TakeMark is false while the mark file is absent. It is true once the file exists, and it
  // removes the file.
  EXPECT_FALSE(ftp::TakeMark(drive::kEditDone));
  drive.Write(drive::kEditDone, "Done");
  EXPECT_TRUE(ftp::TakeMark(drive::kEditDone));
  EXPECT_FALSE(drive.Exists(drive::kEditDone));
}

// Valid UTF-8 is decoded as UTF-8, and anything else is decoded byte by byte as Latin-1. NUL, ESC
// and DEL become replacement marks. The NUL case passes an explicit length of 13 so the string
// keeps the byte and what follows it.
TEST(RemoteNames, ShownAsUtf8WhenValidElseLatin1WithControlsVisible) {
  const struct {
    std::string bytes;
    QString shown;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\xc3\xa9.txt", QString::fromUtf8("caf\xc3\xa9.txt")},
      {"latin1-\xe9t\xe9.txt", QString::fromUtf8("latin1-\xc3\xa9t\xc3\xa9.txt")},
      {"over\xc0\xaflong", QString::fromUtf8("over\xc3\x80\xc2\xaflong")},  // not UTF-8
      {std::string("nul\0after.txt", 13), QString::fromUtf8("nul\xef\xbf\xbd"
                                                            "after.txt")},
      {"esc\x1b[2J", QString::fromUtf8("esc\xef\xbf\xbd[2J")},
      {"del\x7f", QString::fromUtf8("del\xef\xbf\xbd")},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ftp::ReadableRemoteName(c.bytes), c.shown) << c.bytes;
}

// ReadablePath decodes each back-slash-separated name on its own. A UTF-8 folder and a Latin-1
// file name in one path both show rightly, and tabs and C1 controls become replacement marks.
TEST(ReadablePaths, EachNameReadByItselfWithControlsVisible) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"C:\\data\\plain.txt", "C:\\data\\plain.txt"},
      // A Latin-1 file in a UTF-8 folder shows both rightly.
      {"C:\\d\xc3\xa9j\xc3\xa0\\caf\xe9.txt", "C:\\d\xc3\xa9j\xc3\xa0\\caf\xc3\xa9.txt"},
      // C1 controls, as UTF-8 and as Latin-1 bytes, show as replacement marks.
      {"a\xc2\x85"
       "b",
       "a\xef\xbf\xbd"
       "b"},
      {"a\x85\xe9", "a\xef\xbf\xbd\xc3\xa9"},
      {"tab\there", "tab\xef\xbf\xbdhere"},
      {"", ""},
  };
  // The input bytes are printed with each failure to name the case.
  for (const auto& c : cases) EXPECT_EQ(qtcore::ReadablePath(c.bytes), c.shown) << c.bytes;
  // A name is one name: a back slash in it does not split its decoding.
  EXPECT_EQ(qtcore::ReadableName("\xc3\xa9\\\xe9").toStdString(), "\xc3\x83\xc2\xa9\\\xc3\xa9");
}

}  // namespace
}  // namespace corvane
