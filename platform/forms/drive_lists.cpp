/*
 * Implements the drive list and the folder list over platform/drive. The drive list keys each
 * entry by its upper-case letter and reports through OnChange only when the letter shown really
 * changes. The folder list keeps the current folder in the form FolderForm gives, remembers the
 * last folder shown on each drive, and rebuilds its entries from disk whenever the folder changes.
 * Clicks and Enter go through OpenEntry to Go, which checks and records the path, refills the list
 * and reports. Every user handler runs inside RunGuarded, so an exception reaches the application
 * object instead of Qt.
 */
#include "platform/forms/drive_lists.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyle>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/core/text.h"
#include "platform/drive/drive.h"
#include "platform/forms/application.h"
#include "platform/qtcore/decode.h"
#include "platform/qtcore/qt_string.h"

namespace fs = std::filesystem;

namespace corvane::forms {
namespace {

// The cast to unsigned char keeps std::toupper defined for bytes above 127.
char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// A drive counts as mapped when platform/drive gives it a non-empty root.
bool IsMapped(char letter) {
  return !drive::DriveRoot(letter).empty();
}

// The folder list's own form of a folder's Windows path: the drive letter in capitals and
// every name as it stands on the disk. Nothing when the path names no folder.
std::optional<std::string> FolderForm(std::string_view winPath) {
  // A path without a "X:" prefix is taken as lying on drive C.
  char letter = 'C';
  if (winPath.size() >= 2 && winPath[1] == ':') letter = Upper(winPath[0]);
  if (!IsMapped(letter)) return std::nullopt;
  fs::path host = drive::HostPath(winPath);
  std::error_code ec;
  // The error_code overload keeps an unreadable path from throwing: it simply names no folder.
  if (host.empty() || !fs::is_directory(host, ec)) return std::nullopt;
  return drive::WinPathOnDrive(letter, host);
}

// A folder picture of our own, `open` or closed, for styles whose two folder pictures are one.
QPixmap DrawnFolder(int side, bool open) {
  QPixmap picture(side, side);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // The shapes below are drawn on a 16-unit grid; with side 32 the scale is 2, so the point 1.5
  // lands at 3 pixels.
  p.scale(side / 16.0, side / 16.0);
  const QColor outline(0x80, 0x60, 0x10);
  p.setPen(QPen(outline, 1));
  // The back with its tab; an open folder's front leans away, showing the inside.
  p.setBrush(open ? QColor(0xc8, 0x98, 0x28) : QColor(0xf0, 0xc8, 0x50));
  p.drawPolygon(
      QPolygonF({{1.5, 13.5}, {1.5, 3.5}, {6.5, 3.5}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 13.5}}));
  if (open) {
    p.setBrush(QColor(0xff, 0xe8, 0x98));
    p.drawPolygon(QPolygonF({{1.5, 13.5}, {4.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}}));
  }
  return picture;
}

// The open and the closed folder pictures: the style's where they differ, else our own.
std::pair<QIcon, QIcon> FolderPictures(const QStyle& style, int side) {
  QIcon open = style.standardIcon(QStyle::SP_DirOpenIcon);
  QIcon closed = style.standardIcon(QStyle::SP_DirClosedIcon);
  // The two pictures are compared as images. When the style draws both the same, the open
  // ancestors could not be told from the closed subfolders, so our own pictures are used.
  if (open.pixmap(side).toImage() != closed.pixmap(side).toImage()) return {open, closed};
  QIcon drawnOpen, drawnClosed;
  // Pictures at side and at twice side let the icon give a sharper one when a larger size is asked
  // for.
  for (int size : {side, 2 * side}) {
    drawnOpen.addPixmap(DrawnFolder(size, true));
    drawnClosed.addPixmap(DrawnFolder(size, false));
  }
  return {drawnOpen, drawnClosed};
}

}  // namespace

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
  for (char letter : drive::Drives()) {
    char upper = Upper(letter);
    // The item data holds the upper-case letter as an int, which is what findData and Shown look
    // up.
    addItem(qtcore::ToQ(std::string{upper, ':'}), QVariant(static_cast<int>(upper)));
  }
  // The first item added becomes current by itself, so drive_ starts as that item's letter, or 'C'
  // when no drive is mapped.
  drive_ = count() > 0 ? static_cast<char>(itemData(0).toInt()) : 'C';
  int own = findData(QVariant(static_cast<int>('C')));
  if (own >= 0) {
    setCurrentIndex(own);
    drive_ = 'C';
  }
  // The connection is made only after the start-up selection, so building the list reports no
  // change.
  QObject::connect(this, &QComboBox::currentIndexChanged, this,
                   [this](int index) { RunGuarded([&] { Shown(index); }); });
}

bool TDriveComboBox::SetDrive(char letter) {
  int index = findData(QVariant(static_cast<int>(Upper(letter))));
  if (index < 0) return false;
  setCurrentIndex(index);  // reports through Shown when the drive changes
  return true;
}

void TDriveComboBox::Shown(int index) {
  // The index is -1 when the list is emptied.
  if (index < 0) return;
  char letter = static_cast<char>(itemData(index).toInt());
  // Comparing against drive_ makes OnChange run only on a real change, whether the user or
  // SetDrive moved the list.
  if (letter == drive_) return;
  drive_ = letter;
  if (OnChange) OnChange();
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
  directory_ = FolderForm("C:\\").value_or("C:\\");
  Fill();
  QObject::connect(this, &QListWidget::itemClicked, this,
                   [this](QListWidgetItem* item) { RunGuarded([&] { OpenEntry(row(item)); }); });
}

QItemSelectionModel::SelectionFlags TDirectoryListBox::selectionCommand(const QModelIndex& index,
                                                                        const QEvent* event) const {
  // Clicks and keys arrive with an event and mark nothing. The setCurrentRow call in Fill comes
  // without one and marks the current folder's row.
  if (event) return QItemSelectionModel::NoUpdate;
  return QListWidget::selectionCommand(index, event);
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // The row is read before the call because OpenEntry refills the list.
    const int framed = currentRow();
    RunGuarded([&] { OpenEntry(framed); });
    return;
  }
  QListWidget::keyPressEvent(e);
}

void TDirectoryListBox::mouseReleaseEvent(QMouseEvent* e) {
  if (secondClick_) {
    secondClick_ = false;
    // This swallows the release that ends a double click; the first click's itemClicked has
    // already opened the folder.
    return e->accept();
  }
  QListWidget::mouseReleaseEvent(e);
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* e) {
  // The double click is not passed on to QListWidget, and the flag makes the release that follows
  // do nothing.
  secondClick_ = true;
  e->accept();
}

bool TDirectoryListBox::SetDirectory(std::string_view winPath) {
  return Go(winPath, false);
}

bool TDirectoryListBox::SetDrive(char letter) {
  letter = Upper(letter);
  if (!IsMapped(letter)) return false;
  auto last = lastOnDrive_.find(letter);
  // The remembered folder may have gone from the disk; Go then fails, and the drive's root is used
  // instead.
  if (last != lastOnDrive_.end() && Go(last->second, false)) return true;
  return Go(std::string{letter, ':', '\\'}, false);
}

void TDirectoryListBox::OpenEntry(int row) {
  QListWidgetItem* entry = item(row);
  if (!entry) return;
  // The entry's Windows path is kept as raw bytes under Qt::UserRole, not as its shown text.
  Go(entry->data(Qt::UserRole).toByteArray().toStdString(), true);
}

void TDirectoryListBox::Rescan() {
  // Go refills only on a change of folder, so a re-read of the same folder calls Fill directly.
  Fill();
}

std::vector<std::string> TDirectoryListBox::Entries() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i)
    out.push_back(item(i)->data(Qt::UserRole).toByteArray().toStdString());
  return out;
}

bool TDirectoryListBox::Go(std::string_view winPath, bool reportAlways) {
  std::optional<std::string> folder = FolderForm(winPath);
  if (!folder) return false;
  // Both sides are in FolderForm's form, so two spellings that FolderForm turns into the same path
  // count as no change.
  bool changed = *folder != directory_;
  directory_ = *folder;
  // Drive() reads the first letter of the new directory_, so the folder is recorded under its own
  // drive.
  lastOnDrive_[Drive()] = directory_;
  if (changed) Fill();
  if ((changed || reportAlways) && OnChange) OnChange();
  return true;
}

void TDirectoryListBox::Fill() {
  clear();
  // The icon side comes from the view's icon size when one is set, and otherwise from the style's
  // small-icon size.
  const auto [open, closed] = FolderPictures(
      *style(),
      iconSize().isValid() ? iconSize().height() : style()->pixelMetric(QStyle::PM_SmallIconSize));
  auto add = [this](const QIcon& icon, int level, const std::string& name,
                    const std::string& path) {
    // A folder's name shows readably whatever its bytes; the path keeps the bytes.
    auto* entry =
        new QListWidgetItem(icon, QString(level * 2, ' ') + qtcore::ReadableName(name), this);
    // Keeping the path as bytes lets a name that is not valid UTF-8 still be opened.
    entry->setData(Qt::UserRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
  };

  // The ancestors, the root first, down to the current folder.
  std::string root = directory_.substr(0, 3);
  add(open, 0, root, root);
  int level = 0;
  std::string path = root;
  // For "C:\home\me": at pos 3 the name "home" adds "C:\home" at level 1, at pos 8 the name "me"
  // adds "C:\home\me" at level 2, and pos then passes the end of the string.
  for (std::size_t pos = 3; pos < directory_.size();) {
    std::size_t end = directory_.find('\\', pos);
    if (end == std::string::npos) end = directory_.size();
    std::string name = directory_.substr(pos, end - pos);
    path = drive::JoinWin(path, name);
    add(open, ++level, name, path);
    pos = end + 1;
  }
  // The last ancestor row is the current folder, and marking it here is the only way a row gets
  // marked.
  setCurrentRow(count() - 1);

  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(drive::HostPath(directory_),
                            fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code kindError;
    // is_directory returns false on error, so an entry whose kind cannot be read is left out.
    if (it->is_directory(kindError)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return core::LessNoCase(a, b); });
  // Subfolders sit one level deeper than the current folder, which is at level `level`.
  for (const auto& name : names) add(closed, level + 1, name, drive::JoinWin(directory_, name));
}

}  // namespace corvane::forms
