// A list of names for folders of any size (a server's folder may hold a million files): a view
// over a light model that keeps every name's bytes once, in one block, and makes the text the
// user reads only for the rows on screen. The entries are kept in the order added, or sorted as
// the other lists are (without regard to case, the readable text deciding); one or several may
// be selected.
#pragma once

#include <QListView>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/text.h"

namespace corvane::forms {

// The row where a sorted list puts `key` among its `count` entries, read by `textAt(row)`:
// after every entry it does not sort before, without regard to case.
template <class TextAt>
int SortedRow(int count, std::string_view key, const TextAt& textAt) {
  int lo = 0, hi = count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (core::LessNoCase(key, textAt(mid))) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// The row shown at the top of a list; `remembered` (the row last scrolled to) while the list
// is not on screen.
int TopRow(const QAbstractItemView& view, int remembered);
// Scrolls a list so that `row` is at its top; false when the list has no such row.
bool ScrollRowToTop(QAbstractItemView& view, int row);

class NameListModel;

class TNameList : public QListView {
  Q_OBJECT
 public:
  explicit TNameList(QWidget* parent = nullptr, bool multiSelect = false, bool sorted = false);

  bool Sorted() const { return sorted_; }
  int Count() const;
  void Clear();
  // Adds a name in its bytes; a sorted list puts it in its place.
  void AddName(std::string_view bytes);
  // Adds many names at once (a sorted list sorts them in with one sort).
  void AddNames(const std::vector<std::string_view>& names);
  // The text shown for an entry (UTF-8), and the bytes of its name.
  std::string Text(int row) const;
  std::string Name(int row) const;
  std::vector<std::string> Texts() const;
  std::vector<std::string> Names() const;
  // Selected entries, in list order: as shown, and their bytes.
  std::vector<std::string> SelectedTexts() const;
  std::vector<std::string> SelectedNames() const;
  std::optional<std::string> FirstSelectedName() const;
  void ClearSelection() { clearSelection(); }
  void SetSelected(int row, bool selected);
  bool IsSelected(int row) const;
  // The first entry showing `text`, -1 when none does.
  int FindText(std::string_view text) const;

  // The entry shown at the top of the list.
  int TopIndex() const;
  void SetTopIndex(int row);

 private:
  // Selected rows, in list order.
  std::vector<int> SelectedRows() const;

  NameListModel* model_;
  bool sorted_;
  int topIndex_ = 0;
};

}  // namespace corvane::forms
