#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using namespace corvane;

TEST(Drive, SpellingsOfOneFolderReachTheSameFile) {
  test::TempDriveC c;
  c.Write(drive::kK1Dat, "Jw01");
  for (std::string_view spelling :
       {"c:\\quorix\\ftp\\system\\k1.dat", "C:\\quorix\\ftp\\SYSTEM\\k1.dat",
        "C:\\QUORIX\\FTP\\System\\K1.DAT", "c:/quorix/ftp/system/k1.dat",
        "c:\\quorix\\ftp\\tmp\\..\\system\\k1.dat"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(drive::HostPath(spelling), c.Root() / "quorix/ftp/system/k1.dat");
    EXPECT_TRUE(drive::CanOpenForReading(spelling));
  }
}

TEST(Drive, NewNamesAreCreatedAsWritten) {
  test::TempDriveC c;
  // An existing folder is found whatever the case; what does not exist keeps its spelling.
  EXPECT_EQ(drive::HostPath("C:\\QUORIX\\FTP\\NewFolder\\Sub\\File.TXT"),
            c.Root() / "quorix/ftp/NewFolder/Sub/File.TXT");
  ASSERT_TRUE(drive::WriteWholeFile("c:\\quorix\\ftp\\Hello.Txt", "hi"));
  EXPECT_TRUE(fs::exists(c.Root() / "quorix/ftp/Hello.Txt"));
  EXPECT_EQ(drive::HostPath("c:\\quorix\\ftp\\hello.txt"), c.Root() / "quorix/ftp/Hello.Txt");
}

TEST(Drive, DriveZIsTheHostRootAndUnmappedDrivesOpenNothing) {
  test::TempDriveC c;
  EXPECT_EQ(drive::HostPath("Z:\\"), fs::path("/"));
  EXPECT_EQ(drive::HostPath("z:\\ETC\\hostname"), fs::path("/etc/hostname"));
  EXPECT_TRUE(drive::HostPath("q:\\anything").empty());
  EXPECT_FALSE(drive::CanOpenForReading("q:\\anything"));
  EXPECT_EQ(drive::DiskFree(17), -1);
}

TEST(Drive, WinPathsInTheFolderListForm) {
  test::TempDriveC c;
  EXPECT_EQ(drive::WinPath(c.Root()), "C:\\");
  EXPECT_EQ(drive::WinPath(c.Root() / "quorix" / "ftp"), "C:\\quorix\\ftp");
  EXPECT_EQ(drive::WinPath("/"), "Z:\\");
  EXPECT_EQ(drive::WinPath("/home/me/keys"), "Z:\\home\\me\\keys");
  EXPECT_EQ(drive::JoinWin("C:\\", "a.txt"), "C:\\a.txt");
  EXPECT_EQ(drive::JoinWin("Z:\\home", "a.txt"), "Z:\\home\\a.txt");
}

TEST(Drive, InstallFoldersAreOwnerOnly) {
  test::TempDriveC c;
  for (std::string_view folder :
       {drive::kFtpFolder, drive::kSystemFolder, drive::kTmpFolder, drive::kHelpFolder}) {
    struct stat st {};
    ASSERT_EQ(::stat(drive::HostPath(folder).c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_FALSE(c.Exists(drive::kNickFolder));
}

TEST(Drive, DiskFreeAsksTheDrivesFolderAndCanBeReplaced) {
  test::TempDriveC c;
  EXPECT_GT(drive::DiskFree(0), 0);
  // The current drive is C. Other tests write to the same file system meanwhile, so the two
  // answers may differ by what they wrote, never by another file system's size.
  EXPECT_NEAR(static_cast<double>(drive::DiskFree(0)), static_cast<double>(drive::DiskFree(3)),
              256.0 * 1024 * 1024);
  drive::SetDiskFreeForTests([](int n) { return n * 1000; });
  EXPECT_EQ(drive::DiskFree(26), 26000);
}

TEST(File, NewFilesAreOwnerOnlyAndWholeWritesReplaceAtOnce) {
  test::TempDriveC c;
  ASSERT_TRUE(drive::WriteWholeFile(drive::kSysnameDat, "First name"));
  ASSERT_TRUE(drive::WriteWholeFile(drive::kSysnameDat, "Two"));
  EXPECT_EQ(c.ReadText(drive::kSysnameDat), "Two");
  struct stat st {};
  ASSERT_EQ(::stat(c.Host(drive::kSysnameDat).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    drive::File f(drive::kLogDat, drive::OpenMode::Update);
    ASSERT_TRUE(f);
  }
  ASSERT_EQ(::stat(c.Host(drive::kLogDat).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing of the temporary file is left beside the target.
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(c.Host(drive::kSystemFolder))) ++entries;
  EXPECT_EQ(entries, 2);
}

// A large file that a whole write replaces is let go beside the writer: its room must still
// come back, or the disk would fill with files replaced long ago. A working file, not
// flushed, takes the old one's place by another way (see below): the same holds for it.
TEST(File, ALargeReplacedFileGivesBackItsRoom) {
  for (const bool durable : {true, false}) {
    SCOPED_TRACE(durable ? "durable" : "working file");
    test::TempDriveC c;
    const fs::path folder = c.Host("c:\\big");
    MOUNT_OR_SKIP(disk, folder, "40m");
    constexpr std::size_t kSize = 18u << 20;
    auto freeBytes = [&] {
      struct statvfs st {};
      EXPECT_EQ(::statvfs(folder.c_str(), &st), 0);
      return static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
    };
    for (std::uint8_t round = 1; round <= 3; ++round) {
      // Room for the next copy comes back once the one before is let go (a bound against a
      // hang only).
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (freeBytes() < kSize + (1u << 20) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::vector<std::uint8_t> bytes(kSize, round);
      drive::WholeFileWriter out("c:\\big\\file.bin", durable);
      ASSERT_TRUE(out);
      ASSERT_TRUE(out.Out().Write(bytes)) << "round " << int{round};
      ASSERT_TRUE(out.Commit()) << "round " << int{round};
    }
    const auto kept = drive::ReadWholeFile("c:\\big\\file.bin");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->size(), kSize);
    EXPECT_EQ(kept->front(), 3);
    EXPECT_EQ(kept->back(), 3);
    EXPECT_EQ(disk.Names(), std::vector<std::string>{"file.bin"});
  }
}

// A working file takes the place of the old one by a swap, so that the system need not write
// it out at once; only an ordinary file is swapped: a folder in the target's place stays, and
// the write fails as a rename over it fails.
TEST(File, AWorkingFileReplacesOnlyAFile) {
  test::TempDriveC c;
  c.Write("c:\\work\\old.dat", "the old one");
  fs::create_directories(c.Host("c:\\work\\folder.dat") / "inside");
  for (const bool durable : {true, false}) {
    SCOPED_TRACE(durable ? "durable" : "working file");
    {
      drive::WholeFileWriter out("c:\\work\\old.dat", durable);
      ASSERT_TRUE(out.Out().Write(std::string_view(durable ? "durable" : "working")));
      EXPECT_TRUE(out.Commit());
    }
    EXPECT_EQ(c.ReadText("c:\\work\\old.dat"), durable ? "durable" : "working");
    {
      drive::WholeFileWriter out("c:\\work\\folder.dat", durable);
      ASSERT_TRUE(out.Out().Write(std::string_view("not a folder")));
      EXPECT_FALSE(out.Commit());
    }
    EXPECT_TRUE(fs::is_directory(c.Host("c:\\work\\folder.dat") / "inside"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(c.Host("c:\\work")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.dat", "old.dat"}));
  }
}

TEST(File, WholeWriteIntoAMissingFolderFailsAndLeavesNothing) {
  test::TempDriveC c;
  EXPECT_FALSE(drive::WriteWholeFile("c:\\no\\such\\folder\\x.dat", "data"));
  EXPECT_FALSE(c.Exists("c:\\no"));
}

// A whole write that fails says why, in the words a message names it with.
TEST(File, AFailedWholeWriteGivesTheSystemsReason) {
  test::TempDriveC c;
  struct Case {
    std::string_view path;
    std::string reason;
  } cases[] = {
      {"c:\\no\\such\\folder\\x.dat", "the folder does not exist"},
      {drive::kSystemFolder, "a folder stands in its place"},
  };
  for (const Case& k : cases) {
    int error = 0;
    EXPECT_FALSE(drive::WriteWholeFile(k.path, "data", &error)) << k.path;
    EXPECT_EQ(drive::SystemReasonText(error), k.reason) << k.path;
  }
  int error = -1;
  EXPECT_TRUE(drive::WriteWholeFile("c:\\x.dat", "data", &error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(drive::SystemReasonText(0), "") << "no reason known, none said";
}

TEST(File, AFolderIsNotAFile) {
  test::TempDriveC c;
  EXPECT_FALSE(drive::CanOpenForReading(drive::kSystemFolder));
  EXPECT_FALSE(drive::ReadWholeFile(drive::kSystemFolder).has_value());
}

TEST(File, FirstLineStopsAtTheLineEndOrTheLimit) {
  test::TempDriveC c;
  struct Case {
    const char* content;
    std::size_t max;
    const char* line;
  } cases[] = {
      {"Variriv98\r\nsecond", 79, "Variriv98"},
      {"Variriv98\nsecond", 79, "Variriv98"},
      {"no line end", 79, "no line end"},
      {"abcdef", 3, "abc"},
      {"", 79, ""},
  };
  for (const auto& tc : cases) {
    c.Write(drive::kSysnameDat, tc.content);
    EXPECT_EQ(drive::ReadFirstLine(drive::kSysnameDat, tc.max), tc.line) << tc.content;
  }
  EXPECT_FALSE(drive::ReadFirstLine("c:\\missing.txt", 79).has_value());
}
