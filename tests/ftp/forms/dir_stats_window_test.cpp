// Dir Stats in the FTP window against a real server: the gate, the raw listing kept in
// current.st, the report in the statistics viewer as the user sees it, and the hand-over file
// gone once the viewer is closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <filesystem>
#include <string>
#include <vector>

#include "ftp/forms/stats_form.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/font_names.h"
#include "tests/ftp/forms/transfer_fixture.h"

namespace corvane {
namespace {

using Texts = std::vector<std::string>;

// A left click in the middle of a widget, as the user gives it.
void Click(QWidget* widget) {
  const QPointF at = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void Type(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
  }
}

Texts MemoLines(const ftp_forms::TStats& stats) {
  Texts lines;
  for (const QString& line : stats.Memo1->toPlainText().split('\n'))
    lines.push_back(line.toStdString());
  return lines;
}

// The row of a name in the viewer; empty when the report has none.
std::string RowOf(const Texts& lines, const std::string& name) {
  for (const std::string& line : lines)
    if (line.size() >= 30 && line.substr(0, name.size()) == name &&
        line.find_first_not_of(' ', name.size()) == 32)
      return line;
  return {};
}

class DirStatsWindow : public test::TransferWindowTest {
 protected:
  void SetUp() override {
    TransferWindowTest::SetUp();
    ftp_forms::Stats = &stats;
  }
  void TearDown() override {
    ftp_forms::Stats = nullptr;
    TransferWindowTest::TearDown();
  }
  ftp_forms::TStats stats;
};

TEST_F(DirStatsWindow, NotConnectedSaysSoAndWritesNothing) {
  user.Ok("No Setups Defined");
  window->Show();
  user.Ok("No Connection");
  Click(window->Button17);
  ASSERT_EQ(user.Boxes().size(), 2u);
  EXPECT_EQ(user.Boxes()[1].text, "You are not connected to a FTP Server.");
  EXPECT_EQ(user.Boxes()[1].flags, core::MB_OK);
  EXPECT_TRUE(user.ModalCaptions().empty());
  EXPECT_FALSE(drive.Exists(drive::kCurrentSt));
  EXPECT_FALSE(drive.Exists(drive::kStatsDat));
}

TEST_F(DirStatsWindow, ShowsTheLastListingAndRemovesTheReportAfterwards) {
  server.Put("stats here/a.bin", std::string(1536, 'a'));
  server.Put("stats here/my report.txt", "12345");
  server.Put("stats here/  two leading.txt", "x");
  // 5 GiB, held sparse: past a 32-bit total and wider than the size column.
  server.Put("stats here/big.iso", "");
  std::filesystem::resize_file(server.Root() / "stats here/big.iso", 5368709120ull);
  Connect();
  RemoteFolder("stats here");
  EXPECT_EQ(window->ListBox2->Texts(),
            (Texts{"  two leading.txt", "a.bin", "big.iso", "my report.txt"}));
  // Dir Stats asks for no new listing: a file that arrived since is not in the report.
  server.Put("stats here/late.txt", "late");
  const Texts listed = window->Memo1.Lines();
  ASSERT_EQ(listed.size(), 4u);

  user.OnModal([&](forms::TForm& shown) {
    EXPECT_EQ(&shown, &stats);
    EXPECT_EQ(stats.Caption(), "Current Directory Stats");
    EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);
    EXPECT_TRUE(drive.Exists(drive::kStatsDat));

    const Texts lines = MemoLines(stats);
    ASSERT_EQ(lines.size(), 7u);
    // The ten digits of big.iso widen the size column of every row, and the header with it:
    // every size ends under "Bytes=".
    EXPECT_EQ(lines[0], "Filename=========================Date Time=======Bytes=");
    const struct {
      const char* name;
      const char* size;
    } rows[] = {{"a.bin", "      1536"},
                {"my report.txt", "         5"},
                {"  two leading.txt", "         1"},
                {"big.iso", "5368709120"}};
    for (const auto& row : rows) {
      const std::string line = RowOf(lines, row.name);
      ASSERT_EQ(line.size(), 55u) << row.name;
      EXPECT_EQ(line.substr(45), row.size) << row.name;
    }
    EXPECT_EQ(RowOf(lines, "late.txt"), "");
    EXPECT_EQ(lines[5], std::string(55, '='));
    EXPECT_EQ(lines[6], "              Total bytes: 5368710662 (5242881K)");

    EXPECT_TRUE(QFontInfo(stats.Memo1->font()).fixedPitch());
    // The table's match for Fixedsys, whatever fixed font the machine prefers.
    EXPECT_EQ(QFontInfo(stats.Memo1->font()).family().toStdString(),
              forms::LocalFontFor("Fixedsys"));
    EXPECT_EQ(stats.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Whole rows fit the viewer, a size wider than its column included.
    EXPECT_EQ(stats.Memo1->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(stats.Button1->text().toStdString(), "E&xit");
    // The ground is silver where no text is drawn, and the report's text is drawn on it.
    const QImage image = stats.grab().toImage();
    QWidget* viewport = stats.Memo1->viewport();
    const QPoint ground = viewport->mapTo(&stats, viewport->rect().bottomRight() - QPoint(4, 4));
    EXPECT_EQ(image.pixelColor(ground), QColor(192, 192, 192));
    const QRect firstLine(viewport->mapTo(&stats, QPoint(0, 0)),
                          QSize(viewport->width(), QFontMetrics(stats.Memo1->font()).height() + 4));
    int inked = 0;
    for (int y = firstLine.top(); y <= firstLine.bottom(); ++y)
      for (int x = firstLine.left(); x <= firstLine.right(); ++x)
        if (image.pixelColor(x, y).lightness() < 96) ++inked;
    EXPECT_GT(inked, 20);

    // What the user types stays in the memo for this showing only.
    stats.Memo1->setFocus();
    Type(stats.Memo1, "junk");
    EXPECT_TRUE(stats.Memo1->toPlainText().contains("junk"));
    Click(stats.Button1);
  });
  Click(window->Button17);
  EXPECT_EQ(user.ModalCaptions(), (Texts{"Current Directory Stats"}));
  EXPECT_TRUE(user.Boxes().empty());
  EXPECT_FALSE(drive.Exists(drive::kStatsDat));
  std::string raw;
  for (const std::string& line : listed) raw += line + "\r\n";
  EXPECT_EQ(drive.ReadText(drive::kCurrentSt), raw);
  EXPECT_NE(raw.find(" my report.txt\r\n"), std::string::npos);
  EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);

  // The next showing loads the report afresh; nothing typed was kept.
  user.OnModal([&](forms::TForm&) {
    EXPECT_FALSE(stats.Memo1->toPlainText().contains("junk"));
    EXPECT_EQ(MemoLines(stats).back(), "              Total bytes: 5368710662 (5242881K)");
    stats.Button1Click();
  });
  window->Button17Click();
  EXPECT_EQ(user.ModalCaptions().size(), 2u);
  EXPECT_FALSE(drive.Exists(drive::kStatsDat));
  EXPECT_EQ(drive.ReadText(drive::kCurrentSt), raw);
}

// A reload the server refuses leaves the lists as they were: Dir Stats reports the listing
// they show, never an empty folder.
TEST_F(DirStatsWindow, AfterARefusedReloadTheReportIsOfTheListingShown) {
  server.Put("kept/a.bin", std::string(1536, 'a'));
  server.Put("kept/b.txt", "12345");
  Connect();
  RemoteFolder("kept");
  ASSERT_EQ(window->ListBox2->Texts(), (Texts{"a.bin", "b.txt"}));
  const Texts listed = window->Memo1.Lines();
  std::filesystem::remove_all(server.Root() / "kept");
  user.Ok();
  forms::RunGuarded([&] { window->Button5Click(); });
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text.substr(0, 4), "550 ");
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"a.bin", "b.txt"}));
  EXPECT_EQ(window->Memo1.Lines(), listed);

  user.OnModal([&](forms::TForm&) {
    const Texts lines = MemoLines(stats);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(RowOf(lines, "a.bin").substr(45), "    1536");
    EXPECT_EQ(RowOf(lines, "b.txt").substr(45), "       5");
    EXPECT_EQ(lines.back(), "              Total bytes: 1541 (1K)");
    stats.Button1Click();
  });
  Click(window->Button17);
  EXPECT_EQ(user.ModalCaptions(), (Texts{"Current Directory Stats"}));
}

// A Latin-1 name reads in the report as the file list shows it, and its row lines up.
TEST_F(DirStatsWindow, ALatin1NameReadsAsTheListShowsIt) {
  const std::string latin1 = "\xe9t\xe9 \xa3\xb0.txt";  // été £°.txt in Latin-1
  server.Put(latin1, "accents");
  Connect();
  ASSERT_EQ(window->ListBox2->Count(), 1);
  const QString shown = QString::fromStdString(window->ListBox2->Text(0));
  EXPECT_EQ(shown, QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xc2\xa3\xc2\xb0.txt"));
  user.OnModal([&](forms::TForm&) {
    const QStringList lines = stats.Memo1->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1].left(shown.size()), shown);
    // The date begins two blanks after the 30-character name column, as on every row.
    EXPECT_EQ(lines[1].mid(30, 2), "  ");
    EXPECT_NE(lines[1].at(32), QChar(' '));
    EXPECT_EQ(lines[1].size(), 53);
    EXPECT_EQ(lines[1].right(8), "       7");
    EXPECT_FALSE(lines[1].contains(QChar::ReplacementCharacter));
    stats.Button1Click();
  });
  Click(window->Button17);
  EXPECT_EQ(user.ModalCaptions(), (Texts{"Current Directory Stats"}));
}

// A report file that cannot be written is said, and no report is shown in its place.
TEST_F(DirStatsWindow, AReportFileThatCannotBeWrittenIsSaid) {
  server.Put("a.txt", "a");
  Connect();
  for (std::string_view blocked : {drive::kCurrentSt, drive::kStatsDat}) {
    SCOPED_TRACE(std::string(blocked));
    // A folder where the file should be: nothing can replace it.
    std::filesystem::create_directories(drive.Host(blocked));
    const std::string text =
        "The file " + std::string(blocked) + " could not be written: a folder stands in its place.";
    user.Ok("File Error");
    Click(window->Button17);
    ASSERT_FALSE(user.Boxes().empty());
    EXPECT_EQ(user.Boxes().back().text, text);
    EXPECT_EQ(user.Boxes().back().cursor, core::Cursor::Default);
    EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);
    EXPECT_TRUE(user.ModalCaptions().empty());
    std::filesystem::remove(drive.Host(blocked));
  }
  // current.st was written before stats.dat failed; the report itself never was.
  EXPECT_EQ(drive.ReadText(drive::kCurrentSt), window->Memo1.Lines().at(0) + "\r\n");
  EXPECT_FALSE(drive.Exists(drive::kStatsDat));
}

}  // namespace
}  // namespace corvane
