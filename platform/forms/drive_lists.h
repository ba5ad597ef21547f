// The drive list and the folder list: the pair of controls with which the user picks a local
// folder. Both speak Windows paths over platform/drive, so a window never sees a host path.
#pragma once

#include <QComboBox>
#include <QListWidget>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::forms {

// A drop-down list of the drives the program maps (drive::Drives()).
class TDriveComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDriveComboBox(QWidget* parent = nullptr);

  // The drive shown, as an upper-case letter.
  char Drive() const { return drive_; }
  // Shows a drive (either case). OnChange runs when the drive shown changes, whether the
  // user or the program changed it. False, and nothing changes, for a drive not mapped.
  bool SetDrive(char letter);

  std::function<void()> OnChange;

 private:
  void Shown(int index);
  char drive_ = 0;
};

// The folders of one drive as the tree a user walks: the current folder's ancestors from the
// drive's root down to the current folder itself, drawn as open folders, then the current
// folder's subfolders, drawn closed. A click on an entry opens it: it becomes the current
// folder, so that the marked entry is always the folder the program works in. The arrow keys
// move the focus frame only; Enter opens the framed entry.
class TDirectoryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);

  // The current folder as a Windows path: drive letter, colon, back slash and the folder
  // names, without a final back slash except at a root ("C:\", "Z:\home\me\keys").
  const std::string& Directory() const { return directory_; }
  char Drive() const { return directory_.front(); }

  // Makes a folder, given as a Windows path in any case or form, the current folder.
  // OnChange runs when the current folder changes. False, and nothing changes, when the
  // path names no folder.
  bool SetDirectory(std::string_view winPath);
  // Moves to a drive: to the folder this list last showed on it, at first its root.
  bool SetDrive(char letter);

  // Opens the entry at `row` as the user does. OnChange runs even when the entry is the
  // current folder itself, so that choosing the folder already shown still reports it.
  void OpenEntry(int row);
  // Reads the current folder's subfolders again (after a folder was made or removed).
  void Rescan();
  // The Windows path of every entry, in list order.
  std::vector<std::string> Entries() const;

  std::function<void()> OnChange;

 protected:
  // Only the program marks an entry: the one marked is the current folder.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void keyPressEvent(QKeyEvent* e) override;
  // The first click of a double click has opened the folder already; the second would
  // open whatever entry the refilled list puts under the pointer, so it does nothing.
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  bool Go(std::string_view winPath, bool reportAlways);
  void Fill();

  std::string directory_;
  std::map<char, std::string> lastOnDrive_;
  bool secondClick_ = false;  // the button is down for the second click of a double click
};

}  // namespace corvane::forms
