// The installation without windows: folders, the medium's record, the copies and the start
// of the sibling program, on a temporary drive C from a fake medium.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "installer/install.h"
#include "platform/drive/known_paths.h"
#include "tests/installer/medium_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_drive.h"

using namespace corvane;
using namespace corvane::test;

namespace {

const std::vector<std::string> kAllStages = {"Creating Directories", "Copying Applications",
                                             "Copying System Files", "Copying Help Files", ""};

struct Installation {
  installer::InstallOutcome outcome;
  std::vector<std::string> stages;
};

Installation Install(const FakeMedium& medium) {
  Installation run;
  run.outcome = installer::InstallFiles(
      medium.Win(), [&](std::string_view text) { run.stages.emplace_back(text); });
  return run;
}

fs::path FtpHost() {
  return drive::HostPath(drive::kFtpFolder);
}

// Names of the ftp folder's entries, with those of its subfolders as "folder/name".
std::vector<std::string> FtpEntries() {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(FtpHost()))
    names.push_back(e.path().lexically_relative(FtpHost()).string());
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectCopiedWhole(const FakeMedium& medium, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadHostFile(FtpHost() / name), medium.Read(name));
  }
}

// The process number the sibling program wrote in the ftp folder, waited for with a bound.
std::optional<pid_t> SiblingStarted() {
  fs::path pidFile = FtpHost() / "tolm.pid";
  if (!test::WaitForFile(pidFile)) return std::nullopt;
  auto bytes = ReadHostFile(pidFile);
  return static_cast<pid_t>(std::stol(std::string(bytes.begin(), bytes.end())));
}

}  // namespace

TEST(RuntimeList, KeepsPlainNamesInOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"libQt6Core.so.6\nlibcurl.so.4\n", {"libQt6Core.so.6", "libcurl.so.4"}},
      {"qt.conf\r\nplatforms/libqxcb.so\r\n", {"qt.conf", "platforms/libqxcb.so"}},
      {"\n   \n\tlibb2.so.1  \nlast-without-end", {"libb2.so.1", "last-without-end"}},
      {"", {}},
      // Names that would leave the ftp folder, or that the drive layer would split.
      {"../corvane\n/etc/passwd\nplatforms/../../x\nplatforms\\x.so\nc:x\n./y\nplatforms//z\n"
       "platforms/\nok.so",
       {"ok.so"}},
      // The user's own folders (key set and sites, edits, address book), in any case.
      {"system/setup.dat\nsystem/k1.dat\nSYSTEM/SITE.KEY\nTmp/notes.txt\nnick/nicks.dat\nsystem\n"
       "systems/x.so\nlibtmp.so",
       {"systems/x.so", "libtmp.so"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.text);
    EXPECT_EQ(installer::ParseRuntimeList(tc.text), tc.names);
  }
}

TEST(InstallFiles, FirstInstallationMakesTheFoldersAndCopiesEveryFileWhole) {
  TempDriveC c(false);
  FakeMedium medium({.sibling = true});
  Installation run = Install(medium);

  ASSERT_TRUE(run.outcome.Done()) << run.outcome.failure;
  EXPECT_EQ(run.stages, kAllStages);
  for (auto folder : {drive::kQuorixFolder, drive::kFtpFolder, drive::kSystemFolder,
                      drive::kTmpFolder, drive::kHelpFolder}) {
    SCOPED_TRACE(folder);
    struct stat st {};
    ASSERT_EQ(::stat(drive::HostPath(folder).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_EQ(c.ReadText(drive::kCdromDrv), medium.Win() + "\r\n");
  ASSERT_EQ(medium.Files().size(), 2 + kRuntimeNames.size() + installer::kHelpFiles.size());
  ExpectCopiedWhole(medium, medium.Files());
  // The help pages go into the ftp folder itself; the help folder stays empty, and the
  // medium's own list is not part of the installation.
  EXPECT_TRUE(fs::is_empty(drive::HostPath(drive::kHelpFolder)));
  EXPECT_FALSE(fs::exists(FtpHost() / installer::kRuntimeList));
  // Programs stay runnable by their owner; nothing is open to others.
  EXPECT_EQ(fs::status(FtpHost() / "corvane").permissions(), fs::perms(0700));
  EXPECT_EQ(fs::status(FtpHost() / "libsodium.so.23").permissions(), fs::perms(0600));

  // The sibling program runs in the ftp folder, and the installation did not wait for it.
  std::optional<pid_t> sibling = SiblingStarted();
  ASSERT_TRUE(sibling) << "the sibling program never started";
  EXPECT_EQ(::kill(*sibling, 0), 0) << "the installation waited for the sibling to end";
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(*sibling) + "/cwd"),
            fs::canonical(FtpHost()));
  ::kill(*sibling, SIGTERM);
}

TEST(InstallFiles, SecondInstallationPassesTheFoldersAndCopiesAgain) {
  TempDriveC c(false);
  FakeMedium medium;
  ASSERT_TRUE(Install(medium).outcome.Done());
  c.Write(drive::JoinWin(drive::kSystemFolder, "k1.dat"), "Jw01");

  medium.Fill({}, 7);  // a newer medium: every file differs
  Installation again = Install(medium);
  ASSERT_TRUE(again.outcome.Done()) << again.outcome.failure;
  EXPECT_EQ(again.stages, kAllStages);
  ExpectCopiedWhole(medium, medium.Files());
  // What the user made in the folders stays, and no half-made copy is left behind.
  EXPECT_EQ(c.ReadText(drive::JoinWin(drive::kSystemFolder, "k1.dat")), "Jw01");
  std::vector<std::string> expected = medium.Files();
  for (const char* folder : {"system", "system/k1.dat", "tmp", "help", "platforms"})
    expected.emplace_back(folder);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FtpEntries(), expected);
}

TEST(InstallFiles, FilesMissingFromTheMediumArePassedOver) {
  struct Case {
    const char* name;
    FakeMedium::Content content;
  } cases[] = {
      {"no sibling, a listed library absent, few help pages",
       {.runtimeFiles = {"libQt6Core.so.6", "qt.conf"}, .helpFiles = 3}},
      {"no run-time list", {.runtimeList = false, .helpFiles = 0}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TempDriveC c(false);
    FakeMedium medium(tc.content);
    Installation run = Install(medium);
    ASSERT_TRUE(run.outcome.Done()) << run.outcome.failure;
    EXPECT_EQ(run.stages, kAllStages);
    ExpectCopiedWhole(medium, medium.Files());
    std::vector<std::string> expected = medium.Files();
    // A listed file in a folder of its own gets its folder only when the medium has it.
    for (const char* folder : {"system", "tmp", "help"}) expected.emplace_back(folder);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FtpEntries(), expected);
  }
}

TEST(InstallFiles, AFolderOrMainProgramThatFailsEndsItAndIsNamed) {
  const std::string notCompleted = " The installation was not completed.";
  struct Case {
    const char* name;
    std::vector<const char*> filesInTheWay;  // files on drive C where folders should be
    bool mainProgram;
    std::string failure;  // with {medium} standing for the medium's folder
    std::size_t stages;
  } cases[] = {
      {"install folder",
       {"quorix"},
       true,
       "The folder c:\\quorix could not be created." + notCompleted,
       1},
      {"ftp folder",
       {"quorix/ftp"},
       true,
       "The folder c:\\quorix\\ftp could not be created." + notCompleted,
       1},
      {"tmp folder",
       {"quorix/ftp/tmp"},
       true,
       "The folder c:\\quorix\\ftp\\tmp could not be created." + notCompleted,
       1},
      {"main program missing",
       {},
       false,
       "The program corvane could not be copied from {medium} to c:\\quorix\\ftp." + notCompleted,
       2},
      {"main program's place taken by a folder",
       {"quorix/ftp/corvane/x"},
       true,
       "The program corvane could not be copied from {medium} to c:\\quorix\\ftp." + notCompleted,
       2},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TempDriveC c(false);
    for (const char* file : tc.filesInTheWay) WriteHostFile(c.Root() / file, "in the way");
    FakeMedium medium({.mainProgram = tc.mainProgram});
    Installation run = Install(medium);

    std::string failure = tc.failure;
    if (auto at = failure.find("{medium}"); at != std::string::npos)
      failure.replace(at, 8, medium.Win());
    EXPECT_EQ(run.outcome.failure, failure);
    EXPECT_EQ(run.stages,
              std::vector<std::string>(kAllStages.begin(), kAllStages.begin() + tc.stages));
    // Nothing after the failing step ran: no help page reached the ftp folder.
    EXPECT_FALSE(c.Exists(drive::JoinWin(drive::kFtpFolder, installer::kHelpFiles[0])));
  }
}

TEST(InstallFiles, AReadOnlyDriveCIsNamedAsTheFailure) {
  TempDriveC c(false);
  ReadOnlyMount readOnly(c.Root());
  if (!readOnly.Mounted()) GTEST_SKIP() << "a read-only file system cannot be mounted here";
  FakeMedium medium;
  Installation run = Install(medium);
  EXPECT_EQ(run.outcome.failure,
            "The folder c:\\quorix could not be created. The installation was not completed.");
  EXPECT_TRUE(fs::is_empty(c.Root()));
}

TEST(CopyWholeFile, AFailedCopyLeavesTheOldFileWhole) {
  TempDriveC c(false);
  FakeMedium medium;
  c.Write("c:\\target", "old contents");
  // A source that cannot be read (a folder) and a source that does not exist.
  for (const std::string& from : {medium.Win() + "\\platforms", medium.Win() + "\\absent"}) {
    SCOPED_TRACE(from);
    EXPECT_FALSE(installer::CopyWholeFile(from, "c:\\target"));
    EXPECT_EQ(c.ReadText("c:\\target"), "old contents");
  }
  EXPECT_TRUE(installer::CopyWholeFile(medium.Win() + "\\corvane", "c:\\target"));
  EXPECT_EQ(c.Read("c:\\target"), medium.Read("corvane"));
  std::vector<fs::path> left(fs::directory_iterator(c.Root()), fs::directory_iterator());
  EXPECT_EQ(left.size(), 1u) << "a temporary copy was left behind";
}

TEST(InstallFiles, AFileTheMediumHasThatCannotBeWrittenEndsItAndIsNamed) {
  const std::string notCompleted = " The installation was not completed.";
  struct Case {
    const char* name;
    const char* inTheWay;  // a file on drive C that makes a folder stand where a file must go
    std::string failure;
    std::size_t stages;
  } cases[] = {
      {"a run-time file", "quorix/ftp/qt.conf/x",
       "The file qt.conf could not be copied from {medium} to c:\\quorix\\ftp." + notCompleted, 3},
      {"a file in a run-time folder", "quorix/ftp/platforms/libqxcb.so/x",
       "The file platforms/libqxcb.so could not be copied from {medium} to c:\\quorix\\ftp." +
           notCompleted,
       3},
      {"a run-time folder's place", "quorix/ftp/platforms",
       "The file platforms/libqxcb.so could not be copied from {medium} to c:\\quorix\\ftp." +
           notCompleted,
       3},
      {"a help page", "quorix/ftp/main.gif/x",
       "The file main.gif could not be copied from {medium} to c:\\quorix\\ftp." + notCompleted, 4},
      {"the sibling program", "quorix/ftp/tolm/x",
       "The program tolm could not be copied from {medium} to c:\\quorix\\ftp." + notCompleted, 2},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TempDriveC c(false);
    WriteHostFile(c.Root() / tc.inTheWay, "in the way");
    FakeMedium medium({.sibling = true});
    Installation run = Install(medium);
    std::string failure = tc.failure;
    failure.replace(failure.find("{medium}"), 8, medium.Win());
    EXPECT_EQ(run.outcome.failure, failure);
    EXPECT_EQ(run.stages,
              std::vector<std::string>(kAllStages.begin(), kAllStages.begin() + tc.stages));
  }
}

TEST(InstallFiles, ADriveCThatFillsUpIsNamedNeverInstalled) {
  TempDriveC c(false);
  // Room for the folders and the main program, not for every run-time file.
  fs::create_directories(c.Root() / "quorix");
  ::mkdir((c.Root() / "quorix").c_str(), 0700);
  const fs::path ftp = c.Root() / "quorix" / "ftp";
  fs::create_directories(ftp);
  if (::mount("tmpfs", ftp.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8k,mode=0700") != 0)
    GTEST_SKIP() << "a small file system cannot be mounted here";
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{ftp};
  FakeMedium medium;
  Installation run = Install(medium);
  EXPECT_FALSE(run.outcome.Done());
  EXPECT_EQ(run.outcome.failure.rfind("The file ", 0), 0u) << run.outcome.failure;
  EXPECT_NE(run.outcome.failure.find(" could not be copied from " + medium.Win()),
            std::string::npos)
      << run.outcome.failure;
  EXPECT_EQ(ReadHostFile(ftp / "corvane"), medium.Read("corvane"));
}

TEST(InstallFiles, UserFoldersAreNeverReachedAndLinksAreReplacedNotWrittenThrough) {
  TempDriveC c(false);
  FakeMedium medium;
  // A medium whose list reaches for the key set and the sites, in any case of letters.
  std::string list;
  for (const std::string& name : kRuntimeNames) list += name + "\n";
  for (const char* name : {"system/setup.dat", "system/k1.dat", "SYSTEM/SITE.KEY", "tmp/x.txt"}) {
    list += std::string(name) + "\n";
    WriteHostFile(medium.Root() / name, "from the medium");
  }
  WriteHostFile(medium.Root() / installer::kRuntimeList, list);
  ASSERT_TRUE(drive::EnsureInstallFolders());
  for (const char* name : {"setup.dat", "k1.dat", "site.key"})
    c.Write(drive::JoinWin(drive::kSystemFolder, name), std::string("mine: ") + name);

  // Links standing at a run-time file's place and at its folder's place, leading outside.
  const fs::path outside = c.Root() / "outside";
  WriteHostFile(outside / "victim.txt", "not the installer's");
  fs::create_symlink(outside / "victim.txt", FtpHost() / "qt.conf");
  fs::create_symlink(outside, FtpHost() / "platforms");

  Installation run = Install(medium);
  ASSERT_TRUE(run.outcome.Done()) << run.outcome.failure;
  for (const char* name : {"setup.dat", "k1.dat", "site.key"})
    EXPECT_EQ(c.ReadText(drive::JoinWin(drive::kSystemFolder, name)), std::string("mine: ") + name);
  EXPECT_FALSE(c.Exists(drive::JoinWin(drive::kTmpFolder, "x.txt")));
  auto victim = ReadHostFile(outside / "victim.txt");
  EXPECT_EQ(std::string(victim.begin(), victim.end()), "not the installer's");
  EXPECT_FALSE(fs::exists(outside / "libqxcb.so"));
  EXPECT_FALSE(fs::is_symlink(FtpHost() / "qt.conf"));
  EXPECT_FALSE(fs::is_symlink(FtpHost() / "platforms"));
  ExpectCopiedWhole(medium, kRuntimeNames);
}
