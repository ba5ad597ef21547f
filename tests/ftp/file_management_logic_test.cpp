// The file management's logic without a window or a server: the run of questions, the reload
// that follows each operation, local paths and their limit, renames that never replace a file,
// the hand-over files, and how remote names are shown.
#include "ftp/file_management.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ftp/hand_over.h"
#include "ftp/remote_names.h"
#include "platform/drive/known_paths.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using test::ScriptedAnswers;
using test::TempDriveC;
using Texts = std::vector<std::string>;

TEST(ConfirmEach, YesActsNoSkipsCancelEndsTheRun) {
  const struct {
    std::vector<int> answers;
    Texts acted;
    int asked;
  } cases[] = {
      {{ui::IDYES, ui::IDCANCEL}, {"a"}, 2},
      {{ui::IDNO, ui::IDNO, ui::IDNO}, {}, 3},
      {{ui::IDNO, ui::IDYES, ui::IDYES}, {"b", "c"}, 3},
      {{ui::IDCANCEL}, {}, 1},
      {{ui::IDYES, ui::IDYES, ui::IDYES}, {"a", "b", "c"}, 3},
  };
  for (const auto& c : cases) {
    ScriptedAnswers user;
    for (int answer : c.answers) user.Answer(answer, "Are You Sure?");
    Texts acted;
    const int yes = files::ConfirmEach(
        {"a", "b", "c"}, [](const std::string& e) { return "Delete " + e + "?"; },
        [&](const std::string& e) { acted.push_back(e); });
    EXPECT_EQ(acted, c.acted);
    EXPECT_EQ(yes, static_cast<int>(c.acted.size()));
    ASSERT_EQ(static_cast<int>(user.Boxes().size()), c.asked);
    EXPECT_EQ(user.Boxes()[0].text, "Delete a?");
    EXPECT_EQ(user.Boxes()[0].flags, ui::MB_YESNOCANCEL);
  }
}

TEST(ConfirmEach, TheQuestionsReadAsTheUserSeesThem) {
  EXPECT_EQ(files::LocalDeleteQuestion("C:\\data\\a.txt"),
            "File C:\\data\\a.txt is selected for Deletion.  Do you wish to Delete this file?");
  EXPECT_EQ(files::RemoteDeleteQuestion("r.txt"),
            " The Remote File r.txt is selected for Deletion.  Do you wish to Delete this file?");
  EXPECT_EQ(files::RemoteDeleteDirQuestion("old"),
            " The Remote Directory old is selected for Deletion.  Do you wish to Delete this "
            "Directory?");
  EXPECT_EQ(files::RemoteEditQuestion("n.txt"),
            " The Remote File n.txt is selected for Editing.  Do you wish to Edit this file?");
}

TEST(RemoteReloads, EachOperationIsFollowedByItsReload) {
  using files::RemoteOperation;
  using files::RemoteReload;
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
  for (const auto& c : cases)
    EXPECT_EQ(files::ReloadAfter(c.operation, c.calls), c.reload)
        << static_cast<int>(c.operation) << " " << c.calls;
}

TEST(LocalPaths, APathOverItsLimitIsRefusedNotCut) {
  const std::string folder = "C:\\" + std::string(240, 'f');  // 243 characters
  const struct {
    std::string name;
    std::size_t limit;
    bool taken;
  } cases[] = {
      {std::string(11, 'n'), 255, true},   // 255 in all
      {std::string(12, 'n'), 255, false},  // 256
      {std::string(11, 'n'), 254, false},  // the editor's limit
      {std::string(10, 'n'), 254, true},
  };
  for (const auto& c : cases) {
    auto path = files::LocalPath(folder, c.name, c.limit);
    EXPECT_EQ(path.has_value(), c.taken) << c.name.size() << " " << c.limit;
    if (path) {
      EXPECT_EQ(*path, folder + "\\" + c.name);
    }
  }
  EXPECT_EQ(files::LocalPath("C:\\", "a.txt", 255), "C:\\a.txt");  // one back slash at a root
  EXPECT_EQ(files::RemoteEditCopyPath("n.txt"), "c:\\quorix\\ftp\\tmp\\n.txt");
  EXPECT_NE(files::PathTooLongText(folder, std::string(12, 'n'), 255).find("255"),
            std::string::npos);
}

TEST(LocalRename, NeverReplacesAnotherFileAndMayChangeCase) {
  TempDriveC drive;
  drive.Write("c:\\d\\a.txt", "a");
  drive.Write("c:\\d\\b.txt", "b");
  EXPECT_FALSE(files::RenameLocalFile("c:\\d\\a.txt", "c:\\d\\B.TXT"));
  EXPECT_EQ(drive.ReadText("c:\\d\\a.txt"), "a");
  EXPECT_EQ(drive.ReadText("c:\\d\\b.txt"), "b");

  EXPECT_TRUE(files::RenameLocalFile("c:\\d\\a.txt", "c:\\d\\c.txt"));
  EXPECT_FALSE(drive.Exists("c:\\d\\a.txt"));
  EXPECT_EQ(drive.ReadText("c:\\d\\c.txt"), "a");

  EXPECT_TRUE(files::RenameLocalFile("c:\\d\\c.txt", "c:\\d\\C.txt"));
  EXPECT_TRUE(std::filesystem::exists(drive.Root() / "d" / "C.txt"));
  EXPECT_FALSE(std::filesystem::exists(drive.Root() / "d" / "c.txt"));
  EXPECT_FALSE(files::RenameLocalFile("c:\\d\\missing.txt", "c:\\d\\x.txt"));
}

TEST(HandOverFiles, WrittenWholeReadAsTheirFirstLineUpToTheLimit) {
  TempDriveC drive;
  const std::string name(100, 'x');
  ASSERT_TRUE(handover::Write(paths::kRenDat, name));
  EXPECT_EQ(drive.ReadText(paths::kRenDat), name);  // no line end
  EXPECT_EQ(handover::Read(paths::kRenDat, handover::kNameLimit), std::string(79, 'x'));

  // A shorter text leaves nothing of the longer one.
  ASSERT_TRUE(handover::Write(paths::kRenDat, "short"));
  EXPECT_EQ(drive.ReadText(paths::kRenDat), "short");

  const struct {
    std::string content;
    std::size_t limit;
    std::string read;
  } cases[] = {
      {"first\r\nsecond", 79, "first"},
      {"first\nsecond", 79, "first"},
      {"", 79, ""},
      {std::string(78, 'a') + "\xc3\xa9", 79, std::string(78, 'a')},  // é would straddle 79
      {std::string(77, 'a') + "\xc3\xa9", 79, std::string(77, 'a') + "\xc3\xa9"},
      {std::string(300, 'p'), 254, std::string(254, 'p')},
  };
  for (const auto& c : cases) {
    drive.Write(paths::kCreateDat, c.content);
    EXPECT_EQ(handover::Read(paths::kCreateDat, c.limit), c.read) << c.content;
  }

  EXPECT_EQ(handover::Take(paths::kCreateDat, 254), std::string(254, 'p'));
  EXPECT_FALSE(drive.Exists(paths::kCreateDat));
  EXPECT_EQ(handover::Read(paths::kCreateDat, 79), std::nullopt);
  EXPECT_EQ(handover::Take(paths::kRemoteCrt, 79), std::nullopt);

  EXPECT_FALSE(handover::TakeMark(paths::kEditDone));
  drive.Write(paths::kEditDone, "Done");
  EXPECT_TRUE(handover::TakeMark(paths::kEditDone));
  EXPECT_FALSE(drive.Exists(paths::kEditDone));
}

TEST(RemoteNames, ShownAsUtf8WhenValidElseLatin1WithControlsVisible) {
  const struct {
    std::string bytes;
    QString shown;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\xc3\xa9.txt", QString::fromUtf8("caf\xc3\xa9.txt")},
      {"latin1-\xe9t\xe9.txt", QString::fromUtf8("latin1-\xc3\xa9t\xc3\xa9.txt")},
      {"over\xc0\xaflong", QString::fromUtf8("over\xc3\x80\xc2\xaflong")},  // not UTF-8
      {std::string("nul\0after.txt", 13), QString::fromUtf8("nul\xef\xbf\xbd" "after.txt")},
      {"esc\x1b[2J", QString::fromUtf8("esc\xef\xbf\xbd[2J")},
      {"del\x7f", QString::fromUtf8("del\xef\xbf\xbd")},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadableRemoteName(c.bytes), c.shown) << c.bytes;
}

}  // namespace
}  // namespace corvane
