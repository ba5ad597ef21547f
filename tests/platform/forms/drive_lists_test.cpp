#include "platform/forms/drive_lists.h"

#include <QProxyStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive/drive.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;

namespace corvane::forms {
namespace {

using corvane::test::TempDriveC;

// The Windows form on drive Z of a host folder ("/tmp/x" gives "Z:\tmp\x").
std::string OnZ(const fs::path& host) {
  std::string out = "Z:";
  for (const auto& part : host.lexically_normal().relative_path()) {
    if (part.empty()) continue;
    out += '\\';
    out += part.string();
  }
  return out;
}

TEST(DriveComboBox, OffersTheMappedDrivesAndReportsOnlyRealChanges) {
  TDriveComboBox box;
  ASSERT_EQ(box.count(), 2);
  EXPECT_EQ(box.itemText(0).toStdString(), "C:");
  EXPECT_EQ(box.itemText(1).toStdString(), "Z:");
  EXPECT_EQ(box.Drive(), 'C');

  int changes = 0;
  box.OnChange = [&] { ++changes; };
  EXPECT_TRUE(box.SetDrive('z'));
  EXPECT_EQ(box.Drive(), 'Z');
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(box.SetDrive('Z'));  // already shown
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(box.SetDrive('q'));  // not mapped
  EXPECT_EQ(box.Drive(), 'Z');
  box.setCurrentIndex(0);  // the user picks C in the list
  EXPECT_EQ(box.Drive(), 'C');
  EXPECT_EQ(changes, 2);
}

TEST(DirectoryListBox, ListsAncestorsThenSubfoldersAsWindowsPaths) {
  TempDriveC c(false);
  fs::create_directories(c.Root() / "Keys" / "old");
  fs::create_directories(c.Root() / "alpha");
  fs::create_directories(c.Root() / "beta");
  c.Write("C:\\Keys\\notafolder.txt", "x");

  TDirectoryListBox list;
  EXPECT_EQ(list.Directory(), "C:\\");
  EXPECT_EQ(list.Entries(),
            (std::vector<std::string>{"C:\\", "C:\\alpha", "C:\\beta", "C:\\Keys"}));

  int changes = 0;
  list.OnChange = [&] { ++changes; };
  // Any case and form names the folder; the list shows it as it stands on the disk.
  ASSERT_TRUE(list.SetDirectory("c:\\KEYS\\old\\..\\"));
  EXPECT_EQ(list.Directory(), "C:\\Keys");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"C:\\", "C:\\Keys", "C:\\Keys\\old"}));
  EXPECT_EQ(list.currentRow(), 1);  // the current folder is the last ancestor

  ASSERT_TRUE(list.SetDirectory("C:\\Keys"));  // no change, no report
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(list.SetDirectory("C:\\Keys\\notafolder.txt"));
  EXPECT_FALSE(list.SetDirectory("C:\\missing"));
  EXPECT_FALSE(list.SetDirectory("Q:\\"));
  EXPECT_EQ(list.Directory(), "C:\\Keys");
  EXPECT_EQ(changes, 1);

  list.OpenEntry(2);  // a subfolder
  EXPECT_EQ(list.Directory(), "C:\\Keys\\old");
  list.OpenEntry(0);  // the root, an ancestor
  EXPECT_EQ(list.Directory(), "C:\\");
  EXPECT_EQ(changes, 3);
  list.OpenEntry(0);  // opening the folder already shown still reports it
  EXPECT_EQ(changes, 4);
}

// A click (or a double click) in the middle of an entry, through the window system as the
// user's own, so that a double click arrives as the window system makes it.
void ClickEntry(TDirectoryListBox& list, int row, bool twice = false) {
  const QPoint at = list.viewport()->mapTo(&list, list.visualItemRect(list.item(row)).center());
  if (twice) {
    QTest::mouseDClick(list.windowHandle(), Qt::LeftButton, {}, at);
  } else {
    QTest::mouseClick(list.windowHandle(), Qt::LeftButton, {}, at);
  }
}

// The user's own gestures: a click opens a folder, a double click opens the one clicked and
// nothing more, the arrows only move the focus frame, Enter opens the framed folder. The
// marked entry is the opened folder after every one of them.
TEST(DirectoryListBox, AClickOpensAFolderAndTheMarkedEntryIsAlwaysTheOpenedOne) {
  TempDriveC c(false);
  fs::create_directories(c.Root() / "files" / "dl");
  fs::create_directories(c.Root() / "files" / "up");
  fs::create_directories(c.Root() / "aaa");
  TDirectoryListBox list;
  list.resize(300, 300);
  list.show();
  std::vector<std::string> reported;
  list.OnChange = [&] { reported.push_back(list.Directory()); };
  auto marked = [&] {
    const auto selected = list.selectedItems();
    return selected.size() == 1 ? list.Entries()[list.row(selected.front())] : std::string();
  };
  ASSERT_EQ(list.Entries(), (std::vector<std::string>{"C:\\", "C:\\aaa", "C:\\files"}));

  // Opened by the first click, "files" moves up; its second click lands on "dl" and opens
  // nothing.
  ClickEntry(list, 2, true);
  EXPECT_EQ(list.Directory(), "C:\\files");
  ASSERT_EQ(list.Entries(),
            (std::vector<std::string>{"C:\\", "C:\\files", "C:\\files\\dl", "C:\\files\\up"}));
  ClickEntry(list, 2);
  EXPECT_EQ(list.Directory(), "C:\\files\\dl");
  EXPECT_EQ(marked(), "C:\\files\\dl");

  list.setFocus();
  QTest::keyClick(&list, Qt::Key_Up);  // the frame moves to "files"; nothing opens
  EXPECT_EQ(list.Directory(), "C:\\files\\dl");
  EXPECT_EQ(marked(), "C:\\files\\dl");
  QTest::keyClick(&list, Qt::Key_Return);
  EXPECT_EQ(list.Directory(), "C:\\files");
  EXPECT_EQ(marked(), "C:\\files");
  EXPECT_EQ(reported, (std::vector<std::string>{"C:\\files", "C:\\files\\dl", "C:\\files"}));
}

// A style, like some desktops' icon themes, whose open folder is its closed one.
class OneFolderStyle : public QProxyStyle {
 public:
  OneFolderStyle() : QProxyStyle("Fusion") {}
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                     const QWidget* widget) const override {
    if (icon == SP_DirOpenIcon) icon = SP_DirClosedIcon;
    return QProxyStyle::standardIcon(icon, option, widget);
  }
};

// The opened path is drawn with open folders, the other folders closed, on any style: the
// pictures of an ancestor and of a subfolder, both unmarked, differ on the screen.
TEST(DirectoryListBox, OpenAndClosedFoldersAreDrawnApartOnAnyStyle) {
  TempDriveC c(false);
  fs::create_directories(c.Root() / "files" / "dl");
  OneFolderStyle oneFolder;
  for (QStyle* style : {static_cast<QStyle*>(nullptr), static_cast<QStyle*>(&oneFolder)}) {
    SCOPED_TRACE(style ? "one folder picture" : "the program's style");
    TDirectoryListBox list;
    if (style) list.setStyle(style);
    list.resize(300, 200);
    ASSERT_TRUE(list.SetDirectory("C:\\files"));
    ASSERT_EQ(list.Entries(), (std::vector<std::string>{"C:\\", "C:\\files", "C:\\files\\dl"}));
    list.show();
    const QImage shot = list.viewport()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    auto picture = [&](int row) {
      // The picture stands at the start of its entry (the indent is in the text).
      QRect entry = list.visualItemRect(list.item(row));
      QRect area(entry.left(), entry.top(), entry.height() + 4, entry.height());
      return shot.copy(QRect(area.topLeft() * ratio, area.size() * ratio));
    };
    EXPECT_NE(picture(0), picture(2));  // the root, open; "dl", closed
  }
}

TEST(DirectoryListBox, ADriveReturnsToTheFolderLastShownOnIt) {
  TempDriveC c(false);
  fs::create_directories(c.Root() / "keys");
  TDirectoryListBox list;
  std::vector<std::string> reported;
  list.OnChange = [&] { reported.push_back(list.Directory()); };

  ASSERT_TRUE(list.SetDirectory("C:\\keys"));
  ASSERT_TRUE(list.SetDrive('z'));
  EXPECT_EQ(list.Directory(), "Z:\\");
  EXPECT_EQ(list.Drive(), 'Z');
  ASSERT_TRUE(list.SetDrive('C'));
  EXPECT_EQ(list.Directory(), "C:\\keys");
  EXPECT_FALSE(list.SetDrive('q'));
  EXPECT_EQ(reported, (std::vector<std::string>{"C:\\keys", "Z:\\", "C:\\keys"}));
}

TEST(DirectoryListBox, AnyHostFolderIsReachedOnDriveZ) {
  TempDriveC c(false);
  fs::path host = c.Root() / "Deep" / "keys";
  fs::create_directories(host);
  TDirectoryListBox list;
  // Drive C's own folder seen from drive Z stays on Z: the drive is the one chosen.
  ASSERT_TRUE(list.SetDirectory(OnZ(host)));
  EXPECT_EQ(list.Directory(), OnZ(host));
  EXPECT_EQ(drive::HostPath(list.Directory()), host);
  std::vector<std::string> entries = list.Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front(), "Z:\\");
  EXPECT_EQ(entries.back(), OnZ(host));

  fs::create_directories(host / "new");
  list.Rescan();
  EXPECT_EQ(list.Entries().back(), OnZ(host / "new"));
}

}  // namespace
}  // namespace corvane::forms
