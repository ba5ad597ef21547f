// The user's stop of a running transfer, without a window: the transfer ends as a lost
// connection ends it, at once even while libcurl waits for the server's last reply, and says
// what became of the file; a stop outside a transfer does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/ftpclient/nmftp.h"
#include "tests/support/hostile_ftp_server.h"
#include "tests/support/temp_drive.h"

namespace corvane::ftpclient {
namespace {

constexpr const char* kLocal = "c:\\quorix\\ftp\\big.bin";

std::string Bytes(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return out;
}

std::set<std::string> FilesIn(const test::TempDriveC& drive, const std::string& winPath) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(drive.Host(winPath)))
    names.insert(entry.path().filename().string());
  return names;
}

void Use(TNMFTP& ftp, const test::HostileFtpServer& server) {
  ftp.Host = server.Address();
  ftp.Port = server.Port();
  ftp.UserID = "user";
  ftp.Password = "secret";
}

// The server sends and takes the file slowly and holds its last reply back: the transfer runs
// whenever the stop comes, and a stop that waited for the reply would wait for good.
TEST(StopTransferTest, AStoppedTransferEndsAtOnceAndSaysWhatBecameOfTheFile) {
  struct Case {
    bool upload;
    const char* words;
  };
  const Case cases[] = {
      {false,
       "The transfer of big.bin was stopped.  The file was not replaced.  You are no longer "
       "connected."},
      {true,
       "The transfer of big.bin was stopped.  The server may hold part of the file.  You are no "
       "longer connected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upload ? "upload" : "download");
    test::TempDriveC drive;
    test::HostileFtpServer server("slow-held");
    // More than the sockets hold: a stop comes before the whole file is handed over.
    const std::string content = Bytes(16 * 1024 * 1024);
    const std::string before = "the user's own words, not to be lost";
    server.Put("big.bin", c.upload ? before : content);
    drive.Write(kLocal, c.upload ? content : before);
    const auto filesBefore = FilesIn(drive, "c:\\quorix\\ftp");
    TNMFTP ftp;
    Use(ftp, server);
    ftp.Connect();
    int lost = 0;
    ftp.OnConnectionLost = [&] { ++lost; };
    bool transferring = false;
    auto stop = [&] {
      transferring = ftp.Transferring();
      ftp.Stop();
      // Stopped, the transfer is no longer one to stop.
      EXPECT_FALSE(ftp.Transferring());
    };
    ftp.OnPacketRecvd = stop;
    ftp.OnPacketSent = stop;
    try {
      if (c.upload) {
        ftp.Upload(kLocal, "big.bin");
      } else {
        ftp.Download("big.bin", kLocal);
      }
      ADD_FAILURE() << "the transfer was not stopped";
    } catch (const TransferStopped& e) {
      EXPECT_STREQ(e.what(), c.words);
    }
    EXPECT_TRUE(transferring);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(ftp.Connected());
    EXPECT_FALSE(ftp.Transferring());
    EXPECT_TRUE(server.LogWith("release never came").empty());
    EXPECT_EQ(drive.ReadText(kLocal), c.upload ? content : before);
    if (c.upload) {
      // Cut off, not ended: the server keeps the copy it had.
      const auto ended = server.HowTheDataEnded();
      ASSERT_EQ(ended.size(), 1u);
      EXPECT_TRUE(ended[0].starts_with("data reset after ")) << ended[0];
      EXPECT_TRUE(server.Read("big.bin") == before);
    }
    EXPECT_EQ(FilesIn(drive, "c:\\quorix\\ftp"), filesBefore);

    // The stop belonged to that transfer: the next connection is an ordinary one, and a stop
    // outside a transfer does nothing.
    ftp.Connect();
    ftp.Stop();
    int listed = 0;
    ftp.OnListItem = [&](std::string_view) { ++listed; };
    ftp.List();
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(ftp.Connected());
  }
}

}  // namespace
}  // namespace corvane::ftpclient
