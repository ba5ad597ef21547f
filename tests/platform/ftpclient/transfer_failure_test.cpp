// What the component says when a transfer fails, against a server that misbehaves on purpose
// and a local disk that refuses the file: the server's own reply, or that it stopped
// answering, what became of the file, and the system's reason a file could not be written.
// The local file stays as it was, byte for byte, and no temporary stays behind.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/drive/file.h"
#include "platform/ftpclient/nmftp.h"
#include "tests/support/host_file.h"
#include "tests/support/hostile_ftp_server.h"
#include "tests/support/next_temporaries.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;

namespace corvane::ftpclient {
namespace {

using test::HostileFtpServer;

const std::string kOld = "the user's own words, not to be lost";

std::string Bytes(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return out;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename());
  return out;
}

// `size` bytes of a pattern, made as they are asked for.
UploadSource PatternSource(std::size_t size) {
  auto at = std::make_shared<std::size_t>(0);
  return [at, size](char* buffer, std::size_t capacity) {
    const std::size_t n = std::min(capacity, size - *at);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>((*at + i) * 7);
    *at += n;
    return n;
  };
}

class TransferFailureTest : public ::testing::Test {
 protected:
  void Use(const HostileFtpServer& server, int lowSpeedSeconds = 30) {
    ftp.Host = server.Address();
    ftp.Port = server.Port();
    ftp.UserID = "user";
    ftp.Password = "secret";
    ftp.LowSpeedLimit = 64;
    ftp.LowSpeedSeconds = lowSpeedSeconds;
  }

  // The message of the call's FtpError; fails the test when the call succeeds.
  static std::string Failure(const std::function<void()>& call) {
    try {
      call();
    } catch (const FtpError& e) {
      return e.what();
    }
    ADD_FAILURE() << "the call succeeded";
    return {};
  }

  test::TempDriveC drive;
  TNMFTP ftp;
};

// A 426 or 451 is the server's answer, not a closed connection: its words are quoted, the
// file's fate is said, and the session goes on.
TEST_F(TransferFailureTest, ATransferTheServerBreaksOffQuotesItsReplyAndTheSessionGoesOn) {
  struct Case {
    const char* scenario;
    bool upload;
    std::string words;
  } cases[] = {
      {"retr-426", false,
       "The server broke off the transfer of victim.txt: 426 Connection closed; transfer "
       "aborted.  The file was not replaced."},
      {"retr-451", false,
       "The server broke off the transfer of victim.txt: 451 Local error in processing.  The "
       "file was not replaced."},
      {"stor-451", true,
       "The server broke off the transfer of victim.txt: 451 Requested action aborted: local "
       "error in processing.  The server may hold part of the file."},
  };
  const std::string local = "c:\\quorix\\ftp\\victim.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    HostileFtpServer server(c.scenario);
    server.Put("victim.txt", Bytes(1 << 20));
    drive.Write(local, kOld);
    const auto before = Names(drive.Host("c:\\quorix\\ftp"));
    Use(server);
    ftp.Connect();
    bool lost = false;
    ftp.OnConnectionLost = [&] { lost = true; };
    EXPECT_EQ(Failure([&] {
                if (c.upload)
                  ftp.Upload(PatternSource(3 << 20), 3 << 20, "victim.txt");
                else
                  ftp.Download("victim.txt", local);
              }),
              c.words);
    EXPECT_EQ(drive.ReadText(local), kOld);
    EXPECT_EQ(Names(drive.Host("c:\\quorix\\ftp")), before);
    EXPECT_EQ(server.Read("victim.txt"), Bytes(1 << 20));
    // Still connected: the next command goes on the same session, without logging in again.
    EXPECT_FALSE(lost);
    ASSERT_TRUE(ftp.Connected());
    EXPECT_NO_THROW(ftp.List());
    EXPECT_EQ(server.LogWith("PASS").size(), 1u);
    ftp.Disconnect();
  }
}

// A stalled transfer is no library riddle: the server stopped answering, and the file's fate
// is said.
TEST_F(TransferFailureTest, AStalledTransferSaysTheServerStoppedAnsweringAndWhatBecameOfTheFile) {
  struct Case {
    const char* scenario;  // a byte every half second; a server that reads nothing
    bool upload;
    std::string words;
  } cases[] = {
      {"trickle", false,
       "The server stopped answering during the transfer of victim.txt.  The file was not "
       "replaced.  You are no longer connected.  Details: "},
      {"stor-stall", true,
       "The server stopped answering during the transfer of victim.txt.  The server may hold "
       "part of the file.  You are no longer connected.  Details: "},
  };
  const std::string local = "c:\\quorix\\ftp\\victim.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    HostileFtpServer server(c.scenario);
    server.Put("victim.txt", Bytes(4096));
    drive.Write(local, kOld);
    const auto before = Names(drive.Host("c:\\quorix\\ftp"));
    // The server never moves 64 bytes in a second: the shortest stall ends the call.
    Use(server, 1);
    ftp.Connect();
    const std::string said = Failure([&] {
      if (c.upload)
        ftp.Upload(PatternSource(std::size_t{256} << 20), std::int64_t{256} << 20, "victim.txt");
      else
        ftp.Download("victim.txt", local);
    });
    EXPECT_EQ(said.substr(0, c.words.size()), c.words) << said;
    EXPECT_GT(said.size(), c.words.size()) << "the library's words follow";
    EXPECT_FALSE(ftp.Connected());
    EXPECT_EQ(drive.ReadText(local), kOld);
    EXPECT_EQ(Names(drive.Host("c:\\quorix\\ftp")), before);
  }
}

// Runs `work` as the user nobody in a child process; gives what it wrote to its pipe.
std::string AsNobody(const std::function<std::string()>& work) {
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    ADD_FAILURE() << "no user nobody";
    return {};
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0)
      ::_exit(2);
    const std::string said = work();
    ssize_t ignored = ::write(fds[1], said.data(), said.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "could not run as nobody";
  return said;
}

// "Cannot write" says why: a folder the user may not write, a disk without room, a disk that
// takes no writes at all.
TEST_F(TransferFailureTest, ADownloadThatCannotBeWrittenSaysWhy) {
  HostileFtpServer server("normal");
  server.Put("victim.txt", Bytes(1 << 20));
  Use(server);
  {
    SCOPED_TRACE("a folder of the user's that is read-only, as the user");
    std::string folder = (fs::temp_directory_path() / "corvane-ro-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    std::string winFolder = "z:" + folder;
    std::replace(winFolder.begin(), winFolder.end(), '/', '\\');
    const std::string local = winFolder + "\\victim.txt";
    const std::string said = AsNobody([&] {
      TNMFTP mine;
      mine.Host = ftp.Host;
      mine.Port = ftp.Port;
      mine.UserID = ftp.UserID;
      mine.Password = ftp.Password;
      try {
        mine.Connect();
        mine.Download("victim.txt", local);
      } catch (const FtpError& e) {
        return std::string(e.what());
      }
      return std::string("downloaded");
    });
    EXPECT_EQ(said, "Cannot write " + local + ": permission denied.");
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove(folder);
  }
  {
    SCOPED_TRACE("a full disk");
    MOUNT_OR_SKIP(disk, drive.Host("c:\\full"), "256k");
    drive.Write("c:\\full\\victim.txt", kOld);
    disk.Fill();
    ftp.Connect();
    EXPECT_EQ(Failure([&] { ftp.Download("victim.txt", "c:\\full\\victim.txt"); }),
              "Cannot write c:\\full\\victim.txt: no space left on the disk.");
    EXPECT_EQ(drive.ReadText("c:\\full\\victim.txt"), kOld);
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"victim.txt"})) << "nothing left behind";
  }
  {
    SCOPED_TRACE("a read-only disk");
    MOUNT_OR_SKIP(disk, drive.Host("c:\\sealed"), "256k");
    drive.Write("c:\\sealed\\victim.txt", kOld);
    ASSERT_EQ(::mount(nullptr, drive.Host("c:\\sealed").c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                      nullptr),
              0)
        << std::strerror(errno);
    ftp.Connect();
    EXPECT_EQ(Failure([&] { ftp.Download("victim.txt", "c:\\sealed\\victim.txt"); }),
              "Cannot write c:\\sealed\\victim.txt: the disk is read-only.");
    EXPECT_EQ(drive.ReadText("c:\\sealed\\victim.txt"), kOld);
  }
}

// A run killed before it removed its temporary leaves it behind, and a later run may well
// have the same process number: the name taken is no reason to fail.
TEST_F(TransferFailureTest, ATemporaryLeftByAKilledRunDoesNotBlockTheDownload) {
  HostileFtpServer server("normal");
  const std::string content = Bytes(300000);
  server.Put("e.dat", content);
  Use(server);
  ftp.Connect();
  const fs::path folder = drive.Host("c:\\quorix\\ftp");
  auto left = test::NextTemporaries(folder, 3);
  for (const auto& path : left) std::ofstream(path) << kOld;
  ftp.Download("e.dat", "c:\\quorix\\ftp\\e.dat");
  EXPECT_EQ(drive.ReadText("c:\\quorix\\ftp\\e.dat"), content);
  // The leftovers are not the program's to take or remove.
  for (const auto& path : left) EXPECT_EQ(test::ReadHostFile<std::string>(path), kOld);
}

}  // namespace
}  // namespace corvane::ftpclient
