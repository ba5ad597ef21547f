// The FTP component against a real server on loopback.
#include "platform/ftpclient/nmftp.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ui.h"
#include "tests/support/ftp_server.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;

namespace corvane::ftpclient {
namespace {

using test::FtpServer;

std::string HostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last word of each listing line (enough for names without blanks).
std::vector<std::string> Names(const std::vector<std::string>& lines, char kind) {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    if (!line.empty() && line[0] == kind) out.push_back(line.substr(line.rfind(' ') + 1));
  }
  std::sort(out.begin(), out.end());
  return out;
}

class FtpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ftp.Host = server.Address();
    ftp.UserID = FtpServer::kUser;
    ftp.Password = FtpServer::kPassword;
    ftp.OnListItem = [this](std::string_view line) { lines.emplace_back(line); };
  }

  std::vector<std::string> ListNow() {
    lines.clear();
    ftp.List();
    return lines;
  }

  test::TempDriveC drive;
  FtpServer server;
  TNMFTP ftp;
  std::vector<std::string> lines;
};

TEST_F(FtpClientTest, ListsAndWalksFoldersOnOneControlConnection) {
  server.Put("a.txt", "alpha");
  server.Put("docs/inner.txt", "inner");
  server.Put("docs/deeper/x.bin", "x");
  size_t before = server.ClientAddresses().size();

  ftp.Connect();
  EXPECT_TRUE(ftp.Connected());
  EXPECT_EQ(ftp.GetRemoteIP(), server.Address());
  EXPECT_FALSE(ftp.GetLocalIP().empty());

  auto root = ListNow();
  for (const auto& line : root) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  EXPECT_EQ(Names(root, '-'), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(Names(root, 'd'), std::vector<std::string>{"docs"});

  ftp.ChangeDir("docs");
  EXPECT_EQ(ftp.CurrentDir(), "/docs");
  auto docs = ListNow();
  EXPECT_EQ(Names(docs, '-'), std::vector<std::string>{"inner.txt"});
  EXPECT_EQ(Names(docs, 'd'), std::vector<std::string>{"deeper"});

  ftp.ChangeDir("deeper");
  ftp.ChangeDir("..");
  EXPECT_EQ(ftp.CurrentDir(), "/docs");
  ftp.ChangeDir("..");
  EXPECT_EQ(Names(ListNow(), '-'), std::vector<std::string>{"a.txt"});

  // Every command and listing went over the one control connection opened by Connect.
  EXPECT_EQ(server.ClientAddresses().size(), before + 1);
  ftp.Disconnect();
  EXPECT_FALSE(ftp.Connected());
  EXPECT_THROW(ftp.List(), FtpError);
}

TEST_F(FtpClientTest, FoldersChangeOnlyAsTheServerConfirmsThem) {
  server.Put("docs/deeper/x.bin", "x");
  server.Put("other/y.bin", "y");
  ftp.Connect();
  struct Step {
    const char* change;
    const char* folder;  // the current folder afterwards
    int code;            // 0: the change is made; else the refusal's code
  };
  const Step steps[] = {
      {"docs", "/docs", 0},
      {"missing", "/docs", 550},
      {"deeper", "/docs/deeper", 0},
      {"..", "/docs", 0},
      {"/other", "/other", 0},
      {"/docs/deeper", "/docs/deeper", 0},
      {"../../other/missing", "/docs/deeper", 550},
      {"../..", "/", 0},
      {"..", "/", 0},  // the root's parent is the root
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.change);
    int code = 0;
    try {
      ftp.ChangeDir(step.change);
    } catch (const FtpError& e) {
      code = e.Code();
    }
    EXPECT_EQ(code, step.code);
    EXPECT_EQ(ftp.CurrentDir(), step.folder);
    EXPECT_TRUE(ftp.Connected());
  }
  ftp.ChangeDir("other");
  EXPECT_EQ(Names(ListNow(), '-'), std::vector<std::string>{"y.bin"});
}

TEST_F(FtpClientTest, WrongPasswordReportsTheServersReply) {
  ftp.Password = "not the password";
  try {
    ftp.Connect();
    FAIL() << "a wrong password connected";
  } catch (const FtpError& e) {
    EXPECT_EQ(e.Code(), 530);
    EXPECT_EQ(std::string(e.what()).substr(0, 4), "530 ");
  }
  EXPECT_FALSE(ftp.Connected());
  // The same component connects once the password is right.
  ftp.Password = FtpServer::kPassword;
  ftp.Connect();
  EXPECT_TRUE(ftp.Connected());
}

TEST_F(FtpClientTest, NoServerIsAnErrorNotAHang) {
  ftp.Port = 2121;  // nothing listens there
  EXPECT_THROW(ftp.Connect(), FtpError);
  EXPECT_FALSE(ftp.Connected());
}

TEST_F(FtpClientTest, RefusedCommandsKeepTheConnectionUsable) {
  server.Put("keep.txt", "k");
  ftp.UserID = "anonymous";
  ftp.Password = "anonymous";
  ftp.Connect();
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  std::vector<Case> cases = {
      {"delete as anonymous", [&] { ftp.Delete("keep.txt"); }},
      {"change to a missing folder", [&] { ftp.ChangeDir("missing"); }},
      {"make a folder as anonymous", [&] { ftp.MakeDirectory("new"); }},
      {"download a missing file", [&] { ftp.Download("nothing.bin", "c:\\quorix\\ftp\\n.bin"); }},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << " succeeded";
    } catch (const FtpError& e) {
      EXPECT_GE(e.Code(), 500) << c.what << ": " << e.what();
    }
    EXPECT_EQ(Names(ListNow(), '-'), std::vector<std::string>{"keep.txt"}) << c.what;
  }
  EXPECT_TRUE(fs::exists(server.Root() / "keep.txt"));
  EXPECT_FALSE(drive.Exists("c:\\quorix\\ftp\\n.bin"));
  EXPECT_FALSE(drive.Exists("c:\\quorix\\ftp\\n.bin.part"));
}

TEST_F(FtpClientTest, LineBreaksInNamesAreRefusedBeforeAnythingIsSent) {
  server.Put("victim.txt", "v");
  ftp.Connect();
  EXPECT_THROW(ftp.ChangeDir("x\r\nDELE victim.txt"), FtpError);
  EXPECT_THROW(ftp.Delete("a\nDELE victim.txt"), FtpError);
  EXPECT_TRUE(fs::exists(server.Root() / "victim.txt"));
  EXPECT_TRUE(ftp.Connected());
  EXPECT_EQ(Names(ListNow(), '-'), std::vector<std::string>{"victim.txt"});
}

TEST_F(FtpClientTest, ImageTransfersBothWaysWithByteCounts) {
  std::string content;
  for (int i = 0; i < 300000; ++i) content += static_cast<char>((i * 7 + i / 256) & 0xff);
  drive.Write("c:\\quorix\\ftp\\up.bin", content);
  ftp.Connect();
  ftp.Mode(MODE_IMAGE);

  std::vector<std::int64_t> sent;
  ftp.OnPacketSent = [&] {
    sent.push_back(ftp.GetBytesSent());
    EXPECT_EQ(ftp.GetBytesTotal(), static_cast<std::int64_t>(content.size()));
  };
  ftp.Upload("c:\\quorix\\ftp\\up.bin", "stored.bin");
  EXPECT_EQ(HostFile(server.Root() / "stored.bin"), content);
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
  EXPECT_EQ(sent.back(), static_cast<std::int64_t>(content.size()));

  // A download replaces the local file of that name.
  drive.Write("c:\\quorix\\ftp\\down.bin", "old contents");
  std::vector<std::int64_t> received;
  ftp.OnPacketRecvd = [&] { received.push_back(ftp.GetBytesRcvd()); };
  ftp.Download("stored.bin", "c:\\quorix\\ftp\\down.bin");
  EXPECT_EQ(drive.ReadText("c:\\quorix\\ftp\\down.bin"), content);
  EXPECT_EQ(ftp.GetBytesTotal(), static_cast<std::int64_t>(content.size()));
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back(), static_cast<std::int64_t>(content.size()));

  // A failed download leaves the local file as it was.
  EXPECT_THROW(ftp.Download("gone.bin", "c:\\quorix\\ftp\\down.bin"), FtpError);
  EXPECT_EQ(drive.ReadText("c:\\quorix\\ftp\\down.bin"), content);
}

// A disk that fills half way: the process may write no file larger than 256 KiB.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    rlimit limit{bytes, previous_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit previous_{};
  sighandler_t oldHandler_;
};

TEST_F(FtpClientTest, ADiskThatFillsDuringADownloadLosesNothing) {
  const std::string content(1 << 20, 'n');
  server.Put("new.bin", content);
  drive.Write("c:\\quorix\\ftp\\new.bin", "the old version");
  const auto folder = drive.Host("c:\\quorix\\ftp");
  std::vector<std::string> before;
  for (const auto& entry : fs::directory_iterator(folder)) before.push_back(entry.path().string());
  ftp.Connect();
  {
    FileSizeLimit full(256 * 1024);
    try {
      ftp.Download("new.bin", "c:\\quorix\\ftp\\new.bin");
      ADD_FAILURE() << "a download larger than the disk's room succeeded";
    } catch (const FtpError& e) {
      EXPECT_NE(std::string(e.what()).find("Cannot write"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(drive.ReadText("c:\\quorix\\ftp\\new.bin"), "the old version");
  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(folder)) after.push_back(entry.path().string());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  // With room again the same download goes through.
  if (!ftp.Connected()) ftp.Connect();
  ftp.Download("new.bin", "c:\\quorix\\ftp\\new.bin");
  EXPECT_EQ(drive.ReadText("c:\\quorix\\ftp\\new.bin"), content);
}

TEST_F(FtpClientTest, ManagesRemoteFilesAndFolders) {
  server.Put("old.txt", "o");
  ftp.Connect();
  ftp.MakeDirectory("made");
  EXPECT_TRUE(fs::is_directory(server.Root() / "made"));
  ftp.Rename("old.txt", "new.txt");
  EXPECT_FALSE(fs::exists(server.Root() / "old.txt"));
  EXPECT_EQ(HostFile(server.Root() / "new.txt"), "o");
  ftp.Delete("new.txt");
  EXPECT_FALSE(fs::exists(server.Root() / "new.txt"));
  ftp.RemoveDir("made");
  EXPECT_FALSE(fs::exists(server.Root() / "made"));
  EXPECT_THROW(ftp.Rename("absent.txt", "b.txt"), FtpError);
  EXPECT_TRUE(ftp.Connected());
}

TEST_F(FtpClientTest, GoesThroughTheSocksProxyForControlAndData) {
  server.Put("via.txt", "v");
  int port = server.StartProxy();
  ftp.Proxy = server.Address();
  ftp.ProxyPort = port;
  ftp.Connect();
  // The proxy's connections leave from the test's own address, direct ones from 127.0.0.1.
  EXPECT_EQ(server.ClientAddresses().back(), server.Address());
  // The server refuses a data connection from another address than the control
  // connection's, so a listing that arrives came through the proxy as well.
  EXPECT_EQ(Names(ListNow(), '-'), std::vector<std::string>{"via.txt"});
  ftp.Disconnect();

  server.StopProxy();
  EXPECT_THROW(ftp.Connect(), FtpError);
  EXPECT_FALSE(ftp.Connected());

  ftp.Proxy.clear();
  ftp.Connect();
  EXPECT_EQ(server.ClientAddresses().back(), "127.0.0.1");
}

class CountingUi : public core::UserInterface {
 public:
  int MessageBox(std::string_view, std::string_view, int) override { return core::IDOK; }
  void SetCursor(core::Cursor) override {}
  core::Cursor CurrentCursor() const override { return core::Cursor::Default; }
  void ProcessPendingEvents() override { ++pumps; }
  int pumps = 0;
};

TEST_F(FtpClientTest, CallsLetEventsThroughAndRefuseASecondCommand) {
  for (int i = 0; i < 50; ++i) server.Put("f" + std::to_string(i), "x");
  CountingUi counting;
  core::UserInterface* previous = core::Install(&counting);
  ftp.Connect();
  int refused = 0;
  ftp.OnListItem = [&](std::string_view) {
    try {
      ftp.ChangeDir("..");
    } catch (const FtpError&) {
      ++refused;
      throw;
    }
  };
  EXPECT_THROW(ftp.List(), FtpError);
  core::Install(previous);
  EXPECT_EQ(refused, 1);
  EXPECT_GT(counting.pumps, 0);
  // The listing was cut off half way, so its connection was closed rather than left out of
  // step; a new Connect gives a working one.
  EXPECT_FALSE(ftp.Connected());
  ftp.OnListItem = [this](std::string_view line) { lines.emplace_back(line); };
  ftp.Connect();
  EXPECT_EQ(Names(ListNow(), '-').size(), 50u);
}

// A window slow to repaint (a busy machine, a large window) takes longer over its events than
// the component waits between two turns of them: the calls still end, and the listing still
// arrives, while the window stays that slow. After a thousand turns (half a minute) it is
// quick again, so that a call that waits for that is seen rather than hangs.
TEST_F(FtpClientTest, CallsEndWhileTheWindowIsSlowerThanTheirTurnOfEvents) {
  for (int i = 0; i < 20; ++i) server.Put("f" + std::to_string(i), "x");
  constexpr int kSlowTurns = 1000;
  struct SlowUi : CountingUi {
    void ProcessPendingEvents() override {
      CountingUi::ProcessPendingEvents();
      if (pumps < kSlowTurns) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  } slow;
  core::UserInterface* previous = core::Install(&slow);
  ftp.Connect();
  const int afterConnect = slow.pumps;
  const auto listed = ListNow();
  core::Install(previous);
  EXPECT_LT(afterConnect, kSlowTurns) << "logging in waited for a quick window";
  EXPECT_LT(slow.pumps, kSlowTurns) << "the listing waited for a quick window";
  EXPECT_EQ(Names(listed, '-').size(), 20u);
}

}  // namespace
}  // namespace corvane::ftpclient
