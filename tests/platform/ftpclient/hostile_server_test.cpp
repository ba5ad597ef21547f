// The FTP component against a server that misbehaves on purpose: every scenario must end
// the call with an error in bounded time and leave the user's files as they were, byte for
// byte, with no file of ours left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/core/ui.h"
#include "platform/ftpclient/ftp_text.h"
#include "platform/ftpclient/nmftp.h"
#include "tests/support/host_file.h"
#include "tests/support/hostile_ftp_server.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;

namespace corvane::ftpclient {
namespace {

using test::HostileFtpServer;
using namespace std::string_literals;

constexpr const char* kFolder = "c:\\quorix\\ftp\\";
const std::string kOld = "the user's own words, not to be lost";

std::string Bytes(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return out;
}

std::string Line(const std::string& name, std::size_t size = 5) {
  return "-rw-r--r--   1 owner    group    " + std::to_string(size) + " Jan 01 00:00 " + name +
         "\r\n";
}

// The name of a listing line: what follows the time.
std::string NameOf(const std::string& line) {
  return line.substr(line.find("00:00 ") + 6);
}

// Compares contents without printing megabytes of them.
testing::AssertionResult Same(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected; first difference at byte " << at;
}

long MaxRssKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The component's bounds for one scenario. Everything a server does answer is waited for as
// long as the program waits (a loaded machine may be slow to answer); a bound is short only
// where the scenario's server never completes what the bound waits for, so that the short
// bound ends the call on any machine and a correct step never races it.
struct Bounds {
  int timeoutMs = 60000;
  int lowSpeedSeconds = 30;
};
constexpr Bounds kPatient{};
// For a server that never completes its greeting or a reply.
constexpr Bounds kShortReplyWait{1000, 30};
// For a server that never sends 64 bytes in a second.
constexpr Bounds kShortStall{60000, 1};

class HostileServerTest : public ::testing::Test {
 protected:
  void Use(const HostileFtpServer& server, Bounds bounds = kPatient) {
    ftp.Host = server.Address();
    ftp.Port = server.Port();
    ftp.UserID = "user";
    ftp.Password = "secret";
    ftp.TimeoutMs = bounds.timeoutMs;
    ftp.LowSpeedLimit = 64;
    ftp.LowSpeedSeconds = bounds.lowSpeedSeconds;
    ftp.OnListItem = [this](std::string_view line) { lines.emplace_back(line); };
  }

  // Names and contents of the local folder, links shown as "-> target".
  std::set<std::string> LocalFolder() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(drive.Host(kFolder))) {
      std::string name = entry.path().filename().string();
      if (entry.is_symlink()) name += " -> " + fs::read_symlink(entry.path()).string();
      out.insert(name);
    }
    return out;
  }

  test::TempDriveC drive;
  TNMFTP ftp;
  std::vector<std::string> lines;
};

TEST_F(HostileServerTest, ListedNamesThatWouldMisnameALocalFileAreRefusedBeforeAnythingIsSent) {
  const std::vector<std::string> names = {"victim.txt\0"s, "nul\0after.txt"s, "tab\tname.txt",
                                          "bell\x07.txt",  "esc\x1b.txt",     "del\x7f.txt",
                                          "../victim.txt", "..\\victim.txt",  "sub/victim.txt"};
  HostileFtpServer server("names");
  std::string listing;
  for (const auto& name : names) listing += Line(name);
  server.SetListing(listing);
  drive.Write(std::string(kFolder) + "victim.txt", kOld);
  drive.Write(std::string(kFolder) + "nul", kOld);
  const auto before = LocalFolder();
  Use(server);
  ftp.Connect();
  ftp.List();
  ASSERT_EQ(lines.size(), names.size()) << testing::PrintToString(lines);
  for (const auto& line : lines) {
    const std::string name = NameOf(line);
    SCOPED_TRACE(testing::PrintToString(name));
    try {
      ftp.Download(name, kFolder + name);
      ADD_FAILURE() << "downloaded";
    } catch (const FtpError& e) {
      EXPECT_NE(std::string(e.what()).find("cannot be used"), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\0'), std::string::npos);
    }
    if (name.find_first_of("\0\t\x07\x1b\x7f"s) != std::string::npos) {
      EXPECT_THROW(ftp.Delete(name), FtpError);
      EXPECT_THROW(ftp.Rename(name, "x"), FtpError);
      EXPECT_THROW(ftp.ChangeDir(name), FtpError);
    }
    EXPECT_TRUE(ftp.Connected());
  }
  // Line ends cannot come through a listing line, but may come from elsewhere.
  for (const std::string name : {"cr\rname.txt", "lf\nDELE victim.txt", "crlf\r\nDELE x"}) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_THROW(ftp.Download(name, std::string(kFolder) + "victim.txt"), FtpError);
    EXPECT_THROW(ftp.Delete(name), FtpError);
    EXPECT_THROW(ftp.MakeDirectory(name), FtpError);
    EXPECT_THROW(ftp.RemoveDir(name), FtpError);
    EXPECT_THROW(ftp.ChangeDir(name), FtpError);
    EXPECT_THROW(ftp.Upload(std::string(kFolder) + "nul", name), FtpError);
  }
  EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "victim.txt"), kOld));
  EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "nul"), kOld));
  EXPECT_EQ(LocalFolder(), before);
  // The refusals came before any command: none of these names reached the server.
  for (const char* verb : {"SIZE", "RETR", "DELE", "RNFR", "MKD", "RMD", "STOR", "CWD"})
    EXPECT_TRUE(server.LogWith(verb).empty()) << verb;
}

TEST_F(HostileServerTest, ANameWithAColonIsAFileNameInItsFolderNotADrive) {
  HostileFtpServer server("normal");
  const std::vector<std::string> names = {"c:victim.txt", "a:b.txt", "Z:tmp7.txt", "a:"};
  for (const auto& name : names) server.Put(name, "content of " + name);
  drive.Write(std::string(kFolder) + "victim.txt", kOld);
  Use(server);
  ftp.Connect();
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    ftp.Download(name, kFolder + name);
    EXPECT_EQ(test::ReadHostFile<std::string>(drive.Root() / "quorix" / "ftp" / name),
              "content of " + name);
  }
  // Nothing landed at the root of drive C or Z, and the file "victim.txt" is the user's.
  EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "victim.txt"), kOld));
  EXPECT_FALSE(fs::exists(drive.Root() / "victim.txt"));
  EXPECT_FALSE(fs::exists("/tmp7.txt"));
}

TEST_F(HostileServerTest, APlantedPartFileOrLinkIsNeitherTouchedNorFollowed) {
  const std::string content = Bytes(300000);
  struct Case {
    const char* what;
    bool link;
  };
  for (const Case& c : {Case{"a user's file named like a part file", false},
                        Case{"a link planted at the part file's name", true}}) {
    SCOPED_TRACE(c.what);
    HostileFtpServer server("normal");
    server.Put("plain.txt", content);
    const fs::path folder = drive.Host(kFolder);
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    drive.Write(std::string(kFolder) + "victim.txt", kOld);
    if (c.link) {
      fs::create_symlink(folder / "victim.txt", folder / "plain.txt.part");
    } else {
      drive.Write(std::string(kFolder) + "plain.txt.part", kOld);
    }
    auto expected = LocalFolder();
    expected.insert("plain.txt");
    Use(server);
    ftp.Connect();
    ftp.Download("plain.txt", std::string(kFolder) + "plain.txt");
    EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "plain.txt"), content));
    EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "victim.txt"), kOld));
    EXPECT_EQ(fs::is_symlink(folder / "plain.txt.part"), c.link);
    EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "plain.txt.part"), kOld));
    EXPECT_EQ(LocalFolder(), expected);
    ftp.Disconnect();
  }
}

TEST_F(HostileServerTest, ACutShortOrOverlongOrStalledDownloadKeepsTheLocalFile) {
  struct Case {
    const char* scenario;
    std::size_t size;
    const char* said;  // part of the error's text
    Bounds bounds = kPatient;
  };
  const Case cases[] = {
      {"short", 1 << 20, "524288"},        // 226 after half the bytes
      {"long", 1 << 20, "bytes"},          // more than SIZE and 150 announced
      {"reset", 1 << 20, ""},              // the data connection reset half way
      {"close-control", 1 << 20, ""},      // the control connection closed half way
      {"trickle", 4096, "", kShortStall},  // a byte every half second
      {"epsv-negative", 1 << 20, ""},      // (|||-1|): no port to connect to
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    HostileFtpServer server(c.scenario);
    server.Put("victim.txt", Bytes(c.size));
    drive.Write(std::string(kFolder) + "victim.txt", kOld);
    const auto before = LocalFolder();
    Use(server, c.bounds);
    ftp.Connect();
    try {
      ftp.Download("victim.txt", std::string(kFolder) + "victim.txt");
      ADD_FAILURE() << "the download was accepted";
    } catch (const FtpError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
      EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "victim.txt"), kOld));
    EXPECT_EQ(LocalFolder(), before);
    ftp.Disconnect();
  }
}

TEST_F(HostileServerTest, OddButUsableRepliesWorkAndDataGoesToTheControlConnectionsServer) {
  const std::string content = Bytes(200000);
  struct Case {
    const char* scenario;
    const char* command;  // the passive command the data connection was opened with
  };
  // "SIZE -5" is no size: the opening reply's "(N bytes)" counts instead.
  for (const Case& c : {Case{"epsv-trailing", "EPSV"}, Case{"no-epsv", "PASV"},
                        Case{"pasv-elsewhere", "PASV"}, Case{"size-negative", "EPSV"}}) {
    SCOPED_TRACE(c.scenario);
    HostileFtpServer server(c.scenario);
    server.Put("data.bin", content);
    Use(server);
    lines.clear();
    ftp.Connect();
    ftp.List();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(NameOf(lines[0]), "data.bin");
    ftp.Download("data.bin", std::string(kFolder) + "data.bin");
    EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "data.bin"), content));
    EXPECT_EQ(ftp.GetBytesTotal(), static_cast<std::int64_t>(content.size()));
    EXPECT_FALSE(server.LogWith(c.command).empty());
    // The address a PASV reply names is not where data connections go.
    EXPECT_EQ(server.LogWith("data from").size(), 2u);
    for (const auto& line : server.LogWith("data from")) EXPECT_EQ(line, "data from 127.0.0.1");
    ftp.Disconnect();
  }
}

TEST_F(HostileServerTest, EndlessOrDrippedRepliesEndTheCallAndGiveTheMemoryBack) {
  struct Case {
    const char* scenario;
    const char* said;
    Bounds bounds = kPatient;
  };
  const Case cases[] = {
      {"drip-greeting", "", kShortReplyWait},  // one byte every 0.3 s, never complete
      {"drip-reply", "", kShortReplyWait},     // a reply line every 0.2 s, never the last
      {"endless-greeting", ""},                // reply lines as fast as they go
      {"endless-greeting-line", ""},           // one line that never ends
  };
  const long before = MaxRssKiB();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    HostileFtpServer server(c.scenario);
    Use(server, c.bounds);
    try {
      ftp.Connect();
      ADD_FAILURE() << "connected";
    } catch (const FtpError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
    EXPECT_FALSE(ftp.Connected());
  }
  {
    HostileFtpServer server("endless-listing-line");
    Use(server);
    ftp.Connect();
    try {
      ftp.List();
      ADD_FAILURE() << "an endless listing line was taken";
    } catch (const FtpError& e) {
      EXPECT_NE(std::string(e.what()).find("listing line"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(lines.empty());
  }
  // Read without limits these grew the process by hundreds of megabytes.
  EXPECT_LT(MaxRssKiB() - before, 64 * 1024);
}

TEST_F(HostileServerTest, After421TheComponentIsNotConnectedAndSaysSo) {
  HostileFtpServer server("421");
  server.Put("victim.txt", Bytes(1000));
  drive.Write(std::string(kFolder) + "victim.txt", kOld);
  Use(server);
  ftp.Connect();
  ASSERT_TRUE(ftp.Connected());
  try {
    ftp.List();
    ADD_FAILURE() << "listed after 421";
  } catch (const FtpError& e) {
    EXPECT_EQ(e.Code(), 421) << e.what();
  }
  EXPECT_FALSE(ftp.Connected());
  try {
    ftp.Download("victim.txt", std::string(kFolder) + "victim.txt");
    ADD_FAILURE() << "downloaded while not connected";
  } catch (const FtpError& e) {
    EXPECT_STREQ(e.what(), kNotConnectedText);
  }
  EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "victim.txt"), kOld));
  // Connecting again gives a working session.
  ftp.Connect();
  ftp.List();
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(HostileServerTest, AServerKilledHalfWaySaysWhatBecameOfTheFileInPlainWords) {
  const std::string big = Bytes(4 << 20);
  struct Case {
    const char* direction;
    std::string words;  // what the message begins with
  };
  const Case cases[] = {
      {"download",
       "The server closed the connection during the transfer of victim.txt.  The file was not "
       "replaced.  You are no longer connected.  Details: "},
      {"upload",
       "The server closed the connection during the transfer of victim.txt.  The server may "
       "hold part of the file.  You are no longer connected.  Details: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    HostileFtpServer server("dies");
    server.Put("victim.txt", big);
    drive.Write(std::string(kFolder) + "victim.txt", big.substr(0, 3 << 20));
    const std::string local = drive.ReadText(std::string(kFolder) + "victim.txt");
    const auto before = LocalFolder();
    Use(server);
    ftp.Connect();
    try {
      if (c.direction == std::string("download")) {
        ftp.Download("victim.txt", std::string(kFolder) + "victim.txt");
      } else {
        ftp.Upload(std::string(kFolder) + "victim.txt", "victim.txt");
      }
      ADD_FAILURE() << "the transfer was accepted";
    } catch (const FtpError& e) {
      const std::string said = e.what();
      EXPECT_EQ(said.substr(0, c.words.size()), c.words) << said;
      // The library's own words follow, for those who need them.
      EXPECT_GT(said.size(), c.words.size()) << said;
    }
    EXPECT_FALSE(ftp.Connected());
    EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "victim.txt"), local));
    EXPECT_EQ(LocalFolder(), before);
    // The next call says so in the one wording for it.
    try {
      ftp.List();
      ADD_FAILURE() << "listed after the server went";
    } catch (const FtpError& e) {
      EXPECT_STREQ(e.what(), kNotConnectedText);
    }
  }
}

TEST_F(HostileServerTest, NoServerAtTheAddressIsSaidInPlainWords) {
  // A port that was just given up: nothing listens there.
  int port = 0;
  {
    HostileFtpServer gone("normal");
    port = gone.Port();
  }
  ftp.Host = "127.0.0.1";
  ftp.Port = port;
  ftp.UserID = "user";
  ftp.Password = "secret";
  try {
    ftp.Connect();
    ADD_FAILURE() << "connected to nothing";
  } catch (const FtpError& e) {
    const std::string said = e.what();
    const std::string words = "No FTP server answers at 127.0.0.1.  Details: ";
    EXPECT_EQ(said.substr(0, words.size()), words) << said;
    EXPECT_NE(said.find(std::to_string(port)), std::string::npos) << said;
  }
  EXPECT_FALSE(ftp.Connected());
}

// How often the windows were let have their events during `call`, which must let them in only
// as a call.
int PumpsDuring(const std::function<void()>& call);

TEST_F(HostileServerTest, DisconnectingFromAServerThatNeverAnswersQuitEnds) {
  HostileFtpServer server("silent-quit");
  // The goodbye is bounded by the reply wait, which also bounds logging in: long enough that
  // a loaded machine logs in well within it, short enough for a test.
  Use(server, Bounds{10000, 30});
  ftp.Connect();
  // Events are let through every 25 ms: over ten seconds about 400 times, and at least 10
  // times however busy the machine is.
  EXPECT_GE(PumpsDuring([&] { ftp.Disconnect(); }), 10);
  EXPECT_FALSE(ftp.Connected());
  // Disconnect gave up waiting by itself: the server has not answered yet.
  EXPECT_EQ(server.LogWith("QUIT").size(), 1u);
  EXPECT_TRUE(server.LogWith("answered").empty());
}

TEST_F(HostileServerTest, ANameThatIsNotUtf8IsSentBackAsListed) {
  const std::string name = "latin1-\xe9t\xe9.txt";
  const std::string content = Bytes(5000);
  HostileFtpServer server("normal");
  server.Put(name, content);
  Use(server);
  ftp.Connect();
  ftp.List();
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(NameOf(lines[0]), name);
  ftp.Download(NameOf(lines[0]), std::string(kFolder) + "latin1.txt");
  EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "latin1.txt"), content));
  EXPECT_EQ(server.LogWith("RETR").at(0), "b'RETR latin1-\\xe9t\\xe9.txt'");
  // Uploads, renames and deletes send the bytes as given, too.
  ftp.Rename(name, name + ".old");
  ftp.Delete(name + ".old");
  EXPECT_EQ(server.LogWith("DELE").at(0), "b'DELE latin1-\\xe9t\\xe9.txt.old'");
}

// Sees what a call does to the user interface while it waits.
class WatchingUi : public core::UserInterface {
 public:
  int MessageBox(std::string_view, std::string_view, int) override { return core::IDOK; }
  void SetCursor(core::Cursor cursor) override { cursor_ = cursor; }
  core::Cursor CurrentCursor() const override { return cursor_; }
  void SetCallRunning(bool running) override { calls += running ? 1 : -1; }
  void ProcessPendingEvents() override {
    ++pumps;
    if (cursor_ != core::Cursor::HourGlass || calls != 1) ++pumpsOutsideACall;
  }
  int pumps = 0;
  int pumpsOutsideACall = 0;
  int calls = 0;

 private:
  core::Cursor cursor_ = core::Cursor::Default;
};

int PumpsDuring(const std::function<void()>& call) {
  WatchingUi watching;
  core::UserInterface* previous = core::Install(&watching);
  call();
  core::Install(previous);
  EXPECT_EQ(watching.pumpsOutsideACall, 0);
  return watching.pumps;
}

TEST_F(HostileServerTest, WhileConnectingToASlowServerWindowsKeepGettingEvents) {
  HostileFtpServer server("drip-greeting");
  // The greeting never completes: connecting takes the whole time it is allowed.
  Use(server, Bounds{3000, 30});
  WatchingUi watching;
  core::UserInterface* previous = core::Install(&watching);
  EXPECT_THROW(ftp.Connect(), FtpError);
  core::Install(previous);
  // Events are let through every 25 ms: over three seconds about 100 times, and at least 10
  // times however busy the machine is.
  EXPECT_GE(watching.pumps, 10);
  EXPECT_EQ(watching.pumpsOutsideACall, 0);
  EXPECT_EQ(watching.calls, 0);
  EXPECT_EQ(watching.CurrentCursor(), core::Cursor::Default);
}

// libcurl waits for a transfer's last reply without a break; the windows keep getting their
// events all the same while the server holds that reply back, after a download and after an
// upload. The server lets the reply go once the window has had its events 30 times after the
// last byte moved: waiting inside libcurl that takes 30 seconds, and the server gives up
// after 20.
TEST_F(HostileServerTest, WhileTheServerHoldsBackATransfersLastReplyWindowsKeepGettingEvents) {
  HostileFtpServer server("held-226");
  Use(server);
  const std::string content = Bytes(300000);
  server.Put("down.bin", content);
  struct ReleasingUi : WatchingUi {
    void ProcessPendingEvents() override {
      WatchingUi::ProcessPendingEvents();
      if (moved && !released && ++pumpsSinceMoved == 30) {
        server->Release();
        released = true;
      }
    }
    const HostileFtpServer* server = nullptr;
    std::atomic<bool> moved{false};
    int pumpsSinceMoved = 0;
    bool released = false;
  } watching;
  watching.server = &server;
  core::UserInterface* previous = core::Install(&watching);
  ftp.Connect();

  ftp.OnPacketRecvd = [&] {
    if (ftp.GetBytesRcvd() == static_cast<std::int64_t>(content.size())) watching.moved = true;
  };
  EXPECT_NO_THROW(ftp.Download("down.bin", std::string(kFolder) + "down.bin"));
  EXPECT_TRUE(watching.released) << "the download ended without its last reply";
  EXPECT_TRUE(Same(drive.ReadText(std::string(kFolder) + "down.bin"), content));

  watching.moved = false;
  watching.released = false;
  watching.pumpsSinceMoved = 0;
  std::size_t at = 0;
  EXPECT_NO_THROW(ftp.Upload(
      [&](char* buffer, std::size_t capacity) {
        const std::size_t n = std::min(capacity, content.size() - at);
        std::copy_n(content.data() + at, n, buffer);
        at += n;
        if (at == content.size()) watching.moved = true;
        return n;
      },
      static_cast<std::int64_t>(content.size()), "up.bin"));
  EXPECT_TRUE(watching.released) << "the upload ended without its last reply";
  EXPECT_TRUE(Same(server.Read("up.bin"), content));
  core::Install(previous);
  EXPECT_EQ(watching.pumpsOutsideACall, 0);
}

}  // namespace
}  // namespace corvane::ftpclient
