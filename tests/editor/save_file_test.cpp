// The editor's Save on files that are more than a name and some bytes: links, hard links,
// owners, modes, folders the user cannot write, full and read-only disks. The cases that
// depend on permissions run as the ordinary user `nobody` in a child process (the suite runs
// as root, whom no mode stops).
#include "editor/save_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/drive/known_paths.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOld = "the text as it was\r\n";
constexpr std::string_view kNew = "the text as the user left it, a little longer\r\n";

bool Save(std::string_view winPath, std::string_view text) {
  return editor::SaveEditedFile(
      winPath, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

struct stat Stat(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

using test::AsNobody;

class SaveFile : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(c.Host("c:\\work")); }
  // The drive and its folders belong to nobody, as a user's own drive C does.
  void GiveDriveToNobody() { test::GiveToNobody(c.Root()); }
  test::TempDriveC c;
};

// A link is followed: the document it names takes the text and the link stays a link.
TEST_F(SaveFile, ALinkIsSavedThroughToItsDocument) {
  c.Write("c:\\work\\document.txt", kOld);
  fs::create_symlink("document.txt", c.Host("c:\\work\\link.txt"));
  ASSERT_TRUE(Save("c:\\work\\link.txt", kNew));
  EXPECT_TRUE(fs::is_symlink(c.Host("c:\\work\\link.txt")));
  EXPECT_EQ(fs::read_symlink(c.Host("c:\\work\\link.txt")), "document.txt");
  EXPECT_EQ(c.ReadText("c:\\work\\document.txt"), kNew);
  // A link to a document not yet there makes the document, through a second link.
  fs::create_symlink("later.txt", c.Host("c:\\work\\second.txt"));
  fs::create_symlink("second.txt", c.Host("c:\\work\\first.txt"));
  ASSERT_TRUE(Save("c:\\work\\first.txt", kNew));
  EXPECT_TRUE(fs::is_symlink(c.Host("c:\\work\\first.txt")));
  EXPECT_TRUE(fs::is_symlink(c.Host("c:\\work\\second.txt")));
  EXPECT_EQ(c.ReadText("c:\\work\\later.txt"), kNew);
  // A plain new file is made as written.
  ASSERT_TRUE(Save("c:\\work\\new.txt", kNew));
  EXPECT_EQ(c.ReadText("c:\\work\\new.txt"), kNew);
}

// Hard links stay one file; owner, group and mode stay the file's.
TEST_F(SaveFile, HardLinksOwnerGroupAndModeAreKept) {
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  c.Write("c:\\work\\one.txt", kOld);
  fs::create_hard_link(c.Host("c:\\work\\one.txt"), c.Host("c:\\work\\two.txt"));
  c.Write("c:\\work\\shared.txt", kOld);
  ASSERT_EQ(::chown(c.Host("c:\\work\\shared.txt").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chmod(c.Host("c:\\work\\shared.txt").c_str(), 0664), 0);
  const struct stat one = Stat(c.Host("c:\\work\\one.txt"));
  const struct stat shared = Stat(c.Host("c:\\work\\shared.txt"));

  ASSERT_TRUE(Save("c:\\work\\one.txt", kNew));
  ASSERT_TRUE(Save("c:\\work\\shared.txt", kNew));
  EXPECT_EQ(c.ReadText("c:\\work\\two.txt"), kNew);
  EXPECT_EQ(Stat(c.Host("c:\\work\\one.txt")).st_ino, one.st_ino);
  EXPECT_EQ(Stat(c.Host("c:\\work\\two.txt")).st_ino, one.st_ino);
  const struct stat after = Stat(c.Host("c:\\work\\shared.txt"));
  EXPECT_EQ(c.ReadText("c:\\work\\shared.txt"), kNew);
  EXPECT_EQ(after.st_uid, shared.st_uid);
  EXPECT_EQ(after.st_gid, shared.st_gid);
  EXPECT_EQ(after.st_mode, shared.st_mode);
  EXPECT_EQ(c.ReadText("c:\\work\\one.txt"), kNew);
  EXPECT_TRUE(fs::is_empty(c.Host(drive::kTmpFolder))) << "the safe copy is gone";
}

// As an ordinary user: a file read-only for its owner is not written; a writable file in a
// folder the user cannot write is written in place; a file of another owner keeps that owner.
TEST_F(SaveFile, AnOrdinaryUserSavesWhatTheModesAllowAndNothingElse) {
  c.Write("c:\\work\\readonly.txt", kOld);
  c.Write("c:\\closed\\writable.txt", kOld);
  c.Write("c:\\work\\roots.txt", kOld);
  GiveDriveToNobody();
  ASSERT_EQ(::chmod(c.Host("c:\\work\\readonly.txt").c_str(), 0444), 0);
  // A folder of root's that nobody may not write, holding a file nobody may.
  ASSERT_EQ(::chown(c.Host("c:\\closed").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(c.Host("c:\\closed").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(c.Host("c:\\closed\\writable.txt").c_str(), 0640), 0);
  // Root's file that everybody may write, in nobody's folder.
  ASSERT_EQ(::chown(c.Host("c:\\work\\roots.txt").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(c.Host("c:\\work\\roots.txt").c_str(), 0666), 0);
  const struct stat closed = Stat(c.Host("c:\\closed\\writable.txt"));

  EXPECT_FALSE(AsNobody([] { return Save("c:\\work\\readonly.txt", kNew); }));
  EXPECT_EQ(c.ReadText("c:\\work\\readonly.txt"), kOld);
  EXPECT_EQ(Stat(c.Host("c:\\work\\readonly.txt")).st_mode & 07777, 0444u);

  EXPECT_TRUE(AsNobody([] { return Save("c:\\closed\\writable.txt", kNew); }));
  EXPECT_EQ(c.ReadText("c:\\closed\\writable.txt"), kNew);
  EXPECT_EQ(Stat(c.Host("c:\\closed\\writable.txt")).st_ino, closed.st_ino);
  EXPECT_EQ(Stat(c.Host("c:\\closed\\writable.txt")).st_mode, closed.st_mode);

  EXPECT_TRUE(AsNobody([] { return Save("c:\\work\\roots.txt", kNew); }));
  EXPECT_EQ(c.ReadText("c:\\work\\roots.txt"), kNew);
  EXPECT_EQ(Stat(c.Host("c:\\work\\roots.txt")).st_uid, 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(c.Host("c:\\work")), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::is_empty(c.Host(drive::kTmpFolder)));
}

// A full disk leaves the old file whole, whether it is replaced or written in place (a hard
// link), and nothing half-written behind; so does a disk mounted read-only.
TEST_F(SaveFile, AFullOrReadOnlyDiskLeavesTheOldFileWhole) {
  test::SmallFileSystem disk(c.Host("c:\\work"), "64k");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  c.Write("c:\\work\\notes.txt", kOld);
  c.Write("c:\\work\\linked.txt", kOld);
  fs::create_hard_link(c.Host("c:\\work\\linked.txt"), c.Host("c:\\work\\also.txt"));
  disk.Fill();
  const std::string large(256 * 1024, 'x');
  EXPECT_FALSE(Save("c:\\work\\notes.txt", large));
  EXPECT_FALSE(Save("c:\\work\\linked.txt", large));
  EXPECT_EQ(c.ReadText("c:\\work\\notes.txt"), kOld);
  EXPECT_EQ(c.ReadText("c:\\work\\linked.txt"), kOld);
  EXPECT_EQ(c.ReadText("c:\\work\\also.txt"), kOld);
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"also.txt", "linked.txt", "notes.txt"}));
  EXPECT_TRUE(fs::is_empty(c.Host(drive::kTmpFolder)));

  ASSERT_EQ(::mount(nullptr, c.Host("c:\\work").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
            0);
  EXPECT_FALSE(Save("c:\\work\\notes.txt", kNew));
  EXPECT_EQ(c.ReadText("c:\\work\\notes.txt"), kOld);
}

}  // namespace
}  // namespace corvane
