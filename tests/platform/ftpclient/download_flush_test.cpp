// A download's file waits for the disk before it replaces the local file, and the window keeps
// its events while it waits. The program's flush is caught here (this test is a program of its
// own): it looks at the files as they stand, then waits until the window has had its events,
// which it can only have when the flush runs on another thread than the window's.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/ui.h"
#include "platform/ftpclient/nmftp.h"
#include "tests/support/ftp_server.h"
#include "tests/support/temp_drive.h"

namespace {

// What the flush saw, and the window's turns of events.
struct Watch {
  std::mutex mutex;
  std::condition_variable changed;
  int pumps = 0;
  bool armed = false;
  std::thread::id window;
  std::filesystem::path target;
  int flushes = 0;
  bool onWindowThread = false;
  std::string flushedContent;  // the flushed file's, read through its descriptor
  std::string targetContent;   // the target's, while the flush ran
  bool windowTurnDuringFlush = false;
};
Watch watch;

std::string Content(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The program's every flush comes here first.
extern "C" int fsync(int fd) {
  std::unique_lock lock(watch.mutex);
  if (watch.armed) {
    ++watch.flushes;
    watch.onWindowThread = std::this_thread::get_id() == watch.window;
    watch.flushedContent = Content("/proc/self/fd/" + std::to_string(fd));
    watch.targetContent = Content(watch.target);
    const int before = watch.pumps;
    // The bound only ends the wait of a flush on the window's own thread, which sees no turn.
    watch.windowTurnDuringFlush = watch.changed.wait_for(lock, std::chrono::seconds(20),
                                                         [&] { return watch.pumps > before; });
  }
  lock.unlock();
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace corvane::ftpclient {
namespace {

class TurnCountingUi : public core::UserInterface {
 public:
  int MessageBox(std::string_view, std::string_view, int) override { return core::IDOK; }
  void SetCursor(core::Cursor) override {}
  core::Cursor CurrentCursor() const override { return core::Cursor::Default; }
  void ProcessPendingEvents() override {
    std::lock_guard lock(watch.mutex);
    ++watch.pumps;
    watch.changed.notify_all();
  }
};

TEST(DownloadFlushTest, TheFileIsFlushedBeforeItReplacesTheTargetWhileTheWindowHasItsEvents) {
  test::TempDriveC drive;
  test::FtpServer server;
  std::string content;
  for (int i = 0; i < 300000; ++i) content += static_cast<char>((i * 7 + i / 256) & 0xff);
  server.Put("new.bin", content);
  constexpr const char* kLocal = "c:\\quorix\\ftp\\new.bin";
  drive.Write(kLocal, "the old version");
  TNMFTP ftp;
  ftp.Host = server.Address();
  ftp.UserID = test::FtpServer::kUser;
  ftp.Password = test::FtpServer::kPassword;
  TurnCountingUi turns;
  core::UserInterface* previous = core::Install(&turns);
  ftp.Connect();
  {
    std::lock_guard lock(watch.mutex);
    watch.armed = true;
    watch.window = std::this_thread::get_id();
    watch.target = drive.Host(kLocal);
  }
  ftp.Download("new.bin", kLocal);
  {
    std::lock_guard lock(watch.mutex);
    watch.armed = false;
  }
  core::Install(previous);
  EXPECT_EQ(watch.flushes, 1);
  EXPECT_EQ(watch.flushedContent, content) << "the flush came before the whole file";
  EXPECT_EQ(watch.targetContent, "the old version") << "the file replaced the target unflushed";
  EXPECT_FALSE(watch.onWindowThread);
  EXPECT_TRUE(watch.windowTurnDuringFlush);
  EXPECT_EQ(drive.ReadText(kLocal), content);
}

}  // namespace
}  // namespace corvane::ftpclient
