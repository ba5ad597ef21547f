// What the user does while a transfer runs: clicks and keys arriving during a call into the
// FTP component are dropped, never run then or afterwards, and the hourglass shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

#include "ftp/forms/ftp_form.h"
#include "platform/core/ui.h"
#include "platform/forms/application.h"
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
std::unique_ptr<TFTPCon> ConnectedWindow(const test::HostileFtpServer& server,
                                         RealEventsUser& user) {
  forms::Application.ResetForTests();
  auto window = std::make_unique<TFTPCon>();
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
  window->ListBox2->Add("big.bin");
  window->ListBox2->item(0)->setSelected(true);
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
  std::unique_ptr<TFTPCon> window;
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

TEST_F(BusyInputTest, ClosingTheWindowDuringADownloadIsDroppedAndTheDownloadEndsInSight) {
  int packets = 0;
  bool shownAfterClose = false;
  window->NMFTP1.OnPacketRecvd = [&] {
    window->NMFTP1PacketRecvd();
    if (++packets == 2) CloseFromWindowSystem(window.get());
    if (packets == 3) shownAfterClose = window->isVisible() && !window->CGauge1->isHidden();
  };
  QTest::mouseClick(window->SpeedButton3, Qt::LeftButton);

  EXPECT_GT(packets, 3);
  EXPECT_TRUE(shownAfterClose);
  EXPECT_TRUE(user.boxes.empty()) << user.boxes.front();
  EXPECT_EQ(drive.ReadText("c:\\quorix\\ftp\\big.bin"), content);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->NMFTP1.Connected());

  // With no call running the close button hides the window, as it always does.
  CloseFromWindowSystem(window.get());
  EXPECT_FALSE(window->isVisible());
}

TEST(DroppedConnectionTest, TheWindowSaysWhatHappenedAndShowsItIsNotConnected) {
  struct Case {
    const char* direction;
    QWidget* (*button)(TFTPCon&);
    std::string words;
  };
  const Case cases[] = {
      {"download", [](TFTPCon& w) -> QWidget* { return w.SpeedButton3; },
       "The server closed the connection during the transfer of big.bin.  The file was not "
       "replaced."},
      {"upload", [](TFTPCon& w) -> QWidget* { return w.SpeedButton1; },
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
    EXPECT_EQ(window->ListBox1->count(), 0);
    EXPECT_EQ(window->ListBox2->count(), 0);
    EXPECT_TRUE(window->Memo1.Lines.empty());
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
