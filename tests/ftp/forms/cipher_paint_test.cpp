// The windows stay painted while the cipher runs: in an encrypted upload or a decrypting
// download the cipher works beside the transfer while the window's thread runs the
// component's events, and the whole-file routines let the windows repaint between their
// pieces. User input stays dropped. Real events on the real FTP window; no verdict depends on
// the clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ftp/forms/ftp_form.h"
#include "ftp/transfer.h"
#include "platform/forms/application.h"
#include "tests/ftp/key_set_fixture.h"
#include "tests/support/ftp_server.h"
#include "tests/support/host_file.h"
#include "tests/support/real_events_user.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

// Counts the paint events the FTP window's widgets get, and what a status line showed when
// it was painted.
class PaintWatch : public QObject {
 public:
  PaintWatch(QWidget* window, QLabel* line) : window_(window), line_(line) {
    qApp->installEventFilter(this);
  }
  ~PaintWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_) return false;
    ++paints;
    if (widget == line_) lines.push_back(line_->text().toStdString());
    return false;
  }
  int paints = 0;
  std::vector<std::string> lines;

 private:
  QWidget* window_;
  QLabel* line_;
};

std::string Pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 97) & 0xff);
  return out;
}

bool Showed(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& line : lines)
    if (line.rfind(text, 0) == 0) return true;  // the blink may add its star
  return false;
}

class CipherPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::MakeKeySet());
    forms::Application.ResetForTests();
    window = std::make_unique<ftp_forms::TFTPCon>();
    window->Show();
    window->NMFTP1.Host = server.Address();
    window->NMFTP1.UserID = test::FtpServer::kUser;
    window->NMFTP1.Password = test::FtpServer::kPassword;
    window->NMFTP1.Connect();
    window->ComboBox1->setEditText("Road01");
    for (QComboBox* box : {window->ComboBox2, window->ComboBox3, window->ComboBox4})
      box->setEditText("1");
    window->ComboBox5->setEditText("7");
    // Binary mode with expansion: the cipher, not the wire, is the slow part.
    window->ComboBox6->setEditText("Binary");
    window->CheckBox1->setChecked(true);
    drive.Write("c:\\s\\big.bin", content);
    ASSERT_TRUE(window->DirectoryListBox1->SetDirectory("c:\\s"));
    user.boxes.clear();
  }
  void TearDown() override {
    window.reset();
    forms::Application.ResetForTests();
  }

  test::TempDriveC drive;
  test::RealEventsUser user;
  test::FtpServer server;
  std::unique_ptr<ftp_forms::TFTPCon> window;
  const std::string content = Pattern(96 * 1024);
};

TEST_F(CipherPaint, TheFtpWindowPaintsDuringTheEncryptedUploadAndTheDecryptingDownload) {
  {
    PaintWatch watch(window.get(), window->Label4);
    window->FileListBox1->item(0)->setSelected(true);
    window->SpeedButton2Click();
    EXPECT_GT(watch.paints, 0);
    EXPECT_TRUE(Showed(watch.lines, "Sending big.bin"));
  }
  ASSERT_TRUE(user.boxes.empty()) << user.boxes.front();
  std::filesystem::create_directories(drive.Host("c:\\get"));
  ASSERT_TRUE(window->DirectoryListBox1->SetDirectory("c:\\get"));
  window->ListBox2->AddName("big.bin");
  window->ListBox2->SetSelected(0, true);
  {
    PaintWatch watch(window.get(), window->Label5);
    window->SpeedButton4Click();
    EXPECT_GT(watch.paints, 0);
    EXPECT_TRUE(Showed(watch.lines, "Getting big.bin"));
  }
  EXPECT_TRUE(user.boxes.empty()) << user.boxes.front();
  EXPECT_EQ(drive.ReadText("c:\\get\\big.bin"), content);
}

// Text mode counts the file before it is sent, to know its size and the characters it drops:
// the window gets its events during the count too, and what is sent is crypt.dat, the
// dropped character told before "Sending".
TEST_F(CipherPaint, TheCountOfATextFileLetsTheWindowRepaint) {
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "Line " + std::to_string(i) + " of the text\r\n";
  text += "a tab\there";
  drive.Write("c:\\s\\notes.txt", text);
  window->FileListBox1->Update();
  window->ComboBox6->setEditText("Text");
  window->CheckBox1->setChecked(false);
  std::vector<std::string> seen;  // the status line at each turn of the events
  QTimer mover;
  QObject::connect(&mover, &QTimer::timeout,
                   [&] { seen.push_back(window->Label4->text().toStdString()); });
  mover.start(0);
  for (int i = 0; i < window->FileListBox1->count(); ++i)
    window->FileListBox1->item(i)->setSelected(window->FileListBox1->Text(i) == "notes.txt");
  window->SpeedButton2Click();
  mover.stop();
  EXPECT_TRUE(Showed(seen, "Encrypting notes.txt"));
  EXPECT_TRUE(Showed(seen, "Sending notes.txt"));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].rfind("Errors Detected: ", 0), 0u) << user.boxes[0];
  const std::string sent = drive.ReadText("c:\\quorix\\ftp\\crypt.dat");
  EXPECT_EQ(sent.size(), 10 + text.size() - 4000 - 1);  // a CR LF pair is one symbol, the tab goes
  EXPECT_EQ(test::ReadHostFile<std::string>(server.Root() / "notes.txt"), sent);
}

// The whole-file routine (the road a download takes when its decryption could not run beside
// it) gives the event loop its turns: a gauge moved by a timer is painted during the run.
TEST_F(CipherPaint, TheWholeFileRoutineLetsTheWindowRepaint) {
  auto box = [](const QComboBox* b) { return b->currentText().toStdString(); };
  ftp::FillCipherSettings({box(window->ComboBox1), box(window->ComboBox2), box(window->ComboBox3),
                           box(window->ComboBox4), box(window->ComboBox5), "Binary", true});
  int ticks = 0;
  QTimer mover;
  QObject::connect(&mover, &QTimer::timeout, [&] { window->CGauge1->SetProgress(++ticks % 100); });
  window->CGauge1->show();
  mover.start(0);
  PaintWatch watch(window.get(), window->Label4);
  ASSERT_EQ(ftp::EncryptForUpload("c:\\s\\big.bin"), ftp::CryptResult::Done);
  const int paints = watch.paints;
  mover.stop();
  EXPECT_GT(ticks, 0);
  EXPECT_GT(paints, 0);
}

}  // namespace
}  // namespace corvane
