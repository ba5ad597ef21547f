// What the user does while a transfer runs: clicks and keys arriving during a call into the
// FTP component are dropped, never run then or afterwards, and the hourglass shows; a close
// request asks whether to stop the transfer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_form.h"
#include "cipher/file_crypt.h"
#include "ftp/forms/ftp_form.h"
#include "ftp/transfer.h"
#include "platform/core/ui.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "tests/ftp/key_set_fixture.h"
#include "tests/support/hostile_ftp_server.h"
#include "tests/support/real_events_user.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using test::RealEventsUser;

std::string Pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 29 + i / 251) & 0xff);
  return out;
}

// The FTP window shown, connected to the scripted server, its local side the ftp folder and
// the remote file big.bin selected.
std::unique_ptr<ftp_forms::TFTPCon> ConnectedWindow(const test::HostileFtpServer& server,
                                                    RealEventsUser& user) {
  forms::Application.ResetForTests();
  auto window = std::make_unique<ftp_forms::TFTPCon>();
  window->Show();
  user.boxes.clear();  // activation's word that no site is defined
  // The site click always dials port 21; the scripted server listens elsewhere, so the
  // component is connected as the click would connect it.
  window->NMFTP1.Host = server.Address();
  window->NMFTP1.Port = server.Port();
  window->NMFTP1.UserID = "user";
  window->NMFTP1.Password = "secret";
  window->NMFTP1.Connect();
  window->Label3->setText("Connected.");
  EXPECT_TRUE(window->DirectoryListBox1->SetDirectory("c:\\quorix\\ftp"));
  window->ListBox2->AddName("big.bin");
  window->ListBox2->SetSelected(0, true);
  return window;
}

// A download of 400 KiB from a server that sends it in small pieces, the window connected.
class BusyInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Put("big.bin", content);
    window = ConnectedWindow(server, user);
  }
  void TearDown() override {
    window.reset();
    forms::Application.ResetForTests();
  }

  test::TempDriveC drive;
  RealEventsUser user;
  const std::string content = Pattern(400 * 1024);
  test::HostileFtpServer server{"slow"};
  std::unique_ptr<ftp_forms::TFTPCon> window;
};

void PostClick(QWidget* widget) {
  const QPointF at = QRectF(widget->rect()).center();
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QCoreApplication::postEvent(
        widget, new QMouseEvent(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
  }
}

TEST_F(BusyInputTest, ClicksDuringASlowDownloadAreDroppedNotReplayed) {
  int packets = 0;
  bool hourglass = true;
  window->NMFTP1.OnPacketRecvd = [&] {
    window->NMFTP1PacketRecvd();
    if (++packets != 2) return;
    hourglass = QGuiApplication::overrideCursor() &&
                QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    // The user clicks Disconnect, presses a key on it and clicks it once more through the
    // window system's queue, all while the download runs.
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    window->Button1->setFocus();
    QTest::keyClick(window->Button1, Qt::Key_Space);
    PostClick(window->Button1);
  };
  // The download starts as the user starts it: a click on its button.
  QTest::mouseClick(window->SpeedButton3, Qt::LeftButton);

  EXPECT_GT(packets, 2);
  EXPECT_TRUE(hourglass);
  EXPECT_TRUE(user.boxes.empty()) << user.boxes.front();
  EXPECT_EQ(drive.ReadText("c:\\quorix\\ftp\\big.bin"), content);
  // Held back input would run now, once the call is over.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->IsConnected());
  EXPECT_EQ(window->Label3->text().toStdString(), "Connected.");
  EXPECT_TRUE(window->NMFTP1.Connected());

  // Outside a call the same click disconnects: the clicks above did reach a live button.
  QTest::mouseClick(window->Button1, Qt::LeftButton);
  EXPECT_FALSE(window->IsConnected());
  EXPECT_EQ(window->Label3->text().toStdString(), "Disconnected.");
}

// The title bar's close button: the request arrives through the window system at the window's
// handle, as it does from a window manager.
void CloseFromWindowSystem(QWidget* window) {
  ASSERT_NE(window->windowHandle(), nullptr);
  window->windowHandle()->close();
}

TEST_F(BusyInputTest, OutsideATransferTheCloseButtonHidesTheWindowWithoutAQuestion) {
  CloseFromWindowSystem(window.get());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(user.boxes.empty()) << user.boxes.front();
}

// The names of a local folder's files, to see that a stopped transfer left nothing behind.
std::vector<std::string> FilesIn(const test::TempDriveC& drive, const std::string& winPath) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(drive.Host(winPath)))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Selects a local file of the window's local folder.
void SelectLocal(ftp_forms::TFTPCon& window, const std::string& name) {
  window.FileListBox1->Update();
  for (auto* item : window.FileListBox1->findItems(QString::fromStdString(name), Qt::MatchExactly))
    item->setSelected(true);
}

// Does what the user does once the transfer has begun: at its first packet event, either way.
void AtTheFirstPacket(ftp_forms::TFTPCon& window, std::function<void()> act) {
  auto once = [act = std::move(act), done = false]() mutable {
    if (!std::exchange(done, true)) act();
  };
  auto shared = std::make_shared<decltype(once)>(std::move(once));
  window.NMFTP1.OnPacketRecvd = [&window, shared] {
    window.NMFTP1PacketRecvd();
    (*shared)();
  };
  window.NMFTP1.OnPacketSent = [&window, shared] {
    window.NMFTP1PacketSent();
    (*shared)();
  };
}

constexpr const char* kAskWindow =
    "Stop Transfer?: A transfer is running.  Stop it and close the window?";
constexpr const char* kAskProgram =
    "Stop Transfer?: A transfer is running.  Stop it and close the program?";
constexpr const char* kDownloadStopped =
    ": The transfer of big.bin was stopped.  The file was not replaced.  You are no longer "
    "connected.";
constexpr const char* kUploadStopped =
    ": The transfer of big.bin was stopped.  The server may hold part of the file.  You are no "
    "longer connected.";

// The user closes a window while a transfer runs and answers the question. The server sends
// and takes the file slowly and holds its last reply until the answer is given, so that the
// transfer is still running whenever the request comes.
struct CloseCase {
  const char* what;
  bool upload;
  bool mainWindow;  // the main window's close, else the FTP window's
  bool direct;      // the window's close() from a timer, else the window system's request
  int answer;
};

TEST(CloseDuringTransferTest, AsksAndYesStopsTheTransferAndClosesNoLetsItRun) {
  const CloseCase cases[] = {
      {"FTP window, download, Yes", false, false, false, core::IDYES},
      {"FTP window, download, No", false, false, false, core::IDNO},
      {"FTP window, upload, Yes", true, false, true, core::IDYES},
      {"FTP window, upload, No", true, false, false, core::IDNO},
      {"main window, download, Yes", false, true, true, core::IDYES},
      {"main window, upload, Yes", true, true, false, core::IDYES},
      {"main window, download, No", false, true, false, core::IDNO},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDriveC drive;
    RealEventsUser user;
    test::HostileFtpServer server("slow-held");
    const std::string content = Pattern(400 * 1024);
    const std::string before = "the local file as it was";
    if (!c.upload) server.Put("big.bin", content);
    drive.Write("c:\\quorix\\ftp\\big.bin", c.upload ? content : before);
    auto window = ConnectedWindow(server, user);
    std::unique_ptr<app::TMainPrg> main;
    if (c.mainWindow) {
      main = std::make_unique<app::TMainPrg>();
      main->show();
    }
    ftp_forms::FTPCon = window.get();
    if (c.upload) SelectLocal(*window, "big.bin");
    const auto filesBefore = FilesIn(drive, "c:\\quorix\\ftp");
    QWidget* closing = c.mainWindow ? static_cast<QWidget*>(main.get()) : window.get();

    user.answers = {c.answer};
    // After No the server may end the transfer.
    if (c.answer == core::IDNO) user.afterBox = [&] { server.Release(); };
    AtTheFirstPacket(*window, [&] {
      if (c.direct) {
        QTimer::singleShot(0, closing, [closing] { closing->close(); });
      } else {
        CloseFromWindowSystem(closing);
      }
    });
    QTest::mouseClick(c.upload ? window->SpeedButton1 : window->SpeedButton3, Qt::LeftButton);
    QCoreApplication::processEvents();

    ASSERT_FALSE(user.boxes.empty());
    EXPECT_EQ(user.boxes[0], c.mainWindow ? kAskProgram : kAskWindow);
    if (c.answer == core::IDYES) {
      ASSERT_EQ(user.boxes.size(), 2u);
      EXPECT_EQ(user.boxes[1], c.upload ? kUploadStopped : kDownloadStopped);
      EXPECT_FALSE(closing->isVisible());
      EXPECT_FALSE(window->IsConnected());
      EXPECT_EQ(window->Label3->text().toStdString(), "Disconnected.");
      EXPECT_TRUE(window->CGauge1->isHidden());
      // The stop did not wait for the server's last reply, which it holds back.
      EXPECT_TRUE(server.LogWith("release never came").empty());
      // Nothing replaced, nothing left behind.
      EXPECT_EQ(drive.ReadText("c:\\quorix\\ftp\\big.bin"), c.upload ? content : before);
      EXPECT_EQ(FilesIn(drive, "c:\\quorix\\ftp"), filesBefore);
      // The stop was for that transfer alone: the next connection is an ordinary one.
      window->NMFTP1.Connect();
      EXPECT_TRUE(window->IsConnected());
    } else {
      EXPECT_EQ(user.boxes.size(), 1u);
      EXPECT_TRUE(closing->isVisible());
      EXPECT_TRUE(window->IsConnected());
      EXPECT_EQ(c.upload ? server.Read("big.bin") : drive.ReadText("c:\\quorix\\ftp\\big.bin"),
                content);
    }
    ftp_forms::FTPCon = nullptr;
    main.reset();
    window.reset();
    forms::Application.ResetForTests();
  }
}

// The reported case: an encrypted upload with expansion, and a decrypting download, both of
// which run the cipher on threads of its own while the bytes move.
TEST(CloseDuringTransferTest, StoppingAnEncryptedTransferEndsItsCipherAndLeavesNothingBehind) {
  for (bool upload : {true, false}) {
    SCOPED_TRACE(upload ? "encrypted upload" : "decrypting download");
    test::TempDriveC drive;
    ASSERT_TRUE(test::MakeKeySet());
    RealEventsUser user;
    test::HostileFtpServer server("slow-held");
    const std::string plain = Pattern(256 * 1024);
    const std::string before = "the local file as it was";
    ftp::FillCipherSettings({"Road01", "1", "1", "1", "37", "Binary", true});
    if (!upload) {
      // The server holds the file encrypted, as an encrypted upload left it.
      drive.Write("c:\\plain\\big.bin", plain);
      ASSERT_EQ(ftp::EncryptForUpload("c:\\plain\\big.bin"), ftp::CryptResult::Done);
      server.Put("big.bin", drive.ReadText(drive::kCryptDat));
    }
    drive.Write("c:\\quorix\\ftp\\big.bin", upload ? plain : before);
    auto window = ConnectedWindow(server, user);
    window->CheckBox1->setChecked(true);
    if (upload) SelectLocal(*window, "big.bin");
    const auto filesBefore = FilesIn(drive, "c:\\quorix\\ftp");

    user.answers = {core::IDYES};
    AtTheFirstPacket(*window, [&] { CloseFromWindowSystem(window.get()); });
    QTest::mouseClick(upload ? window->SpeedButton2 : window->SpeedButton4, Qt::LeftButton);

    ASSERT_EQ(user.boxes.size(), 2u);
    EXPECT_EQ(user.boxes[0], kAskWindow);
    EXPECT_EQ(user.boxes[1], upload ? kUploadStopped : kDownloadStopped);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->IsConnected());
    EXPECT_EQ(drive.ReadText("c:\\quorix\\ftp\\big.bin"), upload ? plain : before);
    // Neither side left a file of its own behind. crypt.dat holds a file whole or not at all:
    // it is there only when the encryption had ended before the user stopped the upload.
    auto filesAfter = FilesIn(drive, "c:\\quorix\\ftp");
    if (upload && drive.Exists(drive::kCryptDat)) {
      EXPECT_EQ(drive.ReadText(drive::kCryptDat).size(), cipher::EncryptedSize(plain.size()));
      std::erase(filesAfter, "crypt.dat");
    }
    EXPECT_EQ(filesAfter, filesBefore);
    window.reset();
    forms::Application.ResetForTests();
  }
}

TEST(DroppedConnectionTest, TheWindowSaysWhatHappenedAndShowsItIsNotConnected) {
  struct Case {
    const char* direction;
    QWidget* (*button)(ftp_forms::TFTPCon&);
    std::string words;
  };
  const Case cases[] = {
      {"download", [](ftp_forms::TFTPCon& w) -> QWidget* { return w.SpeedButton3; },
       "The server closed the connection during the transfer of big.bin.  The file was not "
       "replaced."},
      {"upload", [](ftp_forms::TFTPCon& w) -> QWidget* { return w.SpeedButton1; },
       "The server closed the connection during the transfer of big.bin.  The server may hold "
       "part of the file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    test::TempDriveC drive;
    RealEventsUser user;
    test::HostileFtpServer server("dies");
    const std::string content = Pattern(4 << 20);
    server.Put("big.bin", content);
    drive.Write("c:\\quorix\\ftp\\big.bin", content);
    auto window = ConnectedWindow(server, user);
    window->Label15->setText("127.0.0.1");
    window->ListBox1->AddName("docs");
    window->FileListBox1->Update();
    for (auto* item : window->FileListBox1->findItems("big.bin", Qt::MatchExactly))
      item->setSelected(true);

    QTest::mouseClick(c.button(*window), Qt::LeftButton);

    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].substr(0, c.words.size() + 2), ": " + c.words) << user.boxes[0];
    EXPECT_FALSE(window->IsConnected());
    EXPECT_EQ(window->Label3->text().toStdString(), "Disconnected.");
    EXPECT_EQ(window->Label15->text().toStdString(), "<Not Connected>");
    EXPECT_EQ(window->ListBox1->Count(), 0);
    EXPECT_EQ(window->ListBox2->Count(), 0);
    EXPECT_TRUE(window->Memo1.Empty());
    EXPECT_TRUE(window->CGauge1->isHidden());
    EXPECT_EQ(drive.ReadText("c:\\quorix\\ftp\\big.bin"), content);
    // What needs a connection now says, in its one wording, that there is none.
    user.boxes.clear();
    QTest::mouseClick(window->Button5, Qt::LeftButton);
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0], "No Connection: You are not connected to a FTP Server.");
    window.reset();
    forms::Application.ResetForTests();
  }
}

}  // namespace
}  // namespace corvane
