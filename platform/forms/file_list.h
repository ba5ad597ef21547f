// List boxes as the windows use them: texts in the order added or kept sorted without regard
// to case, one or several selected entries, and the entry shown at the top. The file list
// shows the files of one local folder, named by a Windows path over platform/drive.
#pragma once

#include <QListWidget>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::forms {

class TListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TListBox(QWidget* parent = nullptr, bool multiSelect = false, bool sorted = false);

  bool Sorted() const { return sorted_; }
  int Count() const { return count(); }
  void Clear();
  // Appends a text, or puts it in its place when the list is sorted.
  void Add(std::string_view text);
  // Adds many texts at once (one repaint; a sorted list merges them in).
  void AddAll(std::vector<std::string> texts);
  std::string Text(int row) const;
  std::vector<std::string> Texts() const;
  // Selected entries in list order.
  std::vector<std::string> SelectedTexts() const;
  std::optional<std::string> FirstSelected() const;
  void ClearSelection() { clearSelection(); }

  // The entry shown at the top of the list.
  int TopIndex() const;
  void SetTopIndex(int row);

 private:
  bool sorted_;
  int topIndex_ = 0;
};

// A list of names that may be in any bytes (a file system's or a server's): each entry shows
// its name readably (ReadableName) and keeps the bytes themselves, which are what every
// operation on the entry names.
class TNameListBox : public TListBox {
  Q_OBJECT
 public:
  using TListBox::TListBox;

  // Adds a name in its bytes; a sorted list puts it in its place.
  void AddName(std::string_view bytes);
  void AddNames(const std::vector<std::string>& names);
  // The bytes of an entry (the text itself for an entry added as text).
  std::string Name(int row) const;
  std::vector<std::string> Names() const;
  // Selected entries' bytes, in list order.
  std::vector<std::string> SelectedNames() const;
  std::optional<std::string> FirstSelectedName() const;
};

// The files (not folders) of one local folder, sorted, several selectable; each keeps the
// bytes of its name (see TNameListBox).
class TFileListBox : public TNameListBox {
  Q_OBJECT
 public:
  explicit TFileListBox(QWidget* parent = nullptr);

  // The folder shown, as a Windows path ("C:\quorix\ftp").
  const std::string& Directory() const { return directory_; }
  void SetDirectory(std::string_view winPath);
  // Reads the folder again (after files were added, removed or renamed).
  void Update();
  // The Windows path of a listed file.
  std::string FilePath(std::string_view name) const;

 private:
  std::string directory_;
};

}  // namespace corvane::forms
