#include "platform/forms/name_list.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "platform/core/text.h"
#include "platform/qtcore/decode.h"

namespace corvane::forms {

// The names, one after another in one string, and where each ends; rows in list order.
class NameListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(ends_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
    return qtcore::ReadableName(Name(index.row()));
  }

  std::string_view Name(int row) const {
    const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
    return std::string_view(bytes_).substr(begin, ends_[row] - begin);
  }

  void Reset(std::string bytes, std::vector<std::size_t> ends) {
    beginResetModel();
    bytes_ = std::move(bytes);
    ends_ = std::move(ends);
    endResetModel();
  }

  void Insert(int row, std::string_view name) {
    beginInsertRows({}, row, row);
    const std::size_t at = row == 0 ? 0 : ends_[row - 1];
    bytes_.insert(at, name);
    ends_.insert(ends_.begin() + row, at);
    for (std::size_t i = row; i < ends_.size(); ++i) ends_[i] += name.size();
    endInsertRows();
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

namespace {

// Printable ASCII is shown as its own bytes, and folds by itself.
bool IsPlain(unsigned char c) {
  return c >= 0x20 && c < 0x7F;
}

unsigned char FoldPlain(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Whether name `a` sorts before `b` when their bytes decide it: compared folded byte by byte
// while both are printable ASCII, which the text shown begins with unchanged. Nothing when a
// byte beyond that (a letter outside ASCII, a control character) comes first.
std::optional<bool> PlainLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (!IsPlain(x) || !IsPlain(y)) return std::nullopt;
    if (FoldPlain(x) != FoldPlain(y)) return FoldPlain(x) < FoldPlain(y);
  }
  // Whatever follows, the longer name shows more after the same letters.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::string ShownText(std::string_view name) {
  return qtcore::ReadableName(name).toStdString();
}

// core::LessNoCase on texts as shown, quicker where the bytes decide.
bool LessShown(std::string_view a, std::string_view b) {
  if (auto less = PlainLess(a, b)) return *less;
  return core::LessNoCase(a, b);
}

// Whether names come in the order of a sorted list already (servers mostly list a folder
// sorted): one pass over neighbours, a name's text made only where the bytes do not decide.
bool InShownOrder(const std::vector<std::string_view>& names) {
  std::string before, text;
  bool beforeMade = false;
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (auto less = PlainLess(names[i], names[i - 1])) {
      if (*less) return false;
      beforeMade = false;
      continue;
    }
    if (!beforeMade) before = ShownText(names[i - 1]);
    text = ShownText(names[i]);
    if (core::LessNoCase(text, before)) return false;
    before.swap(text);
    beforeMade = true;
  }
  return true;
}

// What a name is sorted by: the text the user reads. Most names read as their own bytes
// (printable ASCII, or UTF-8 without control characters) and need no text of their own.
class SortKeys {
 public:
  explicit SortKeys(const std::vector<std::string_view>& names) : names_(names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (IsPlainAscii(names[i])) continue;
      std::string shown = ShownText(names[i]);
      if (shown == names[i]) continue;
      if (slots_.empty()) slots_.assign(names.size(), kOwnBytes);
      slots_[i] = static_cast<std::uint32_t>(shown_.size());
      shown_.push_back(std::move(shown));
    }
  }
  bool Less(std::size_t a, std::size_t b) const { return LessShown(Key(a), Key(b)); }

 private:
  static constexpr std::uint32_t kOwnBytes = UINT32_MAX;
  static bool IsPlainAscii(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  }
  std::string_view Key(std::size_t i) const {
    return slots_.empty() || slots_[i] == kOwnBytes ? names_[i] : shown_[slots_[i]];
  }
  const std::vector<std::string_view>& names_;
  std::vector<std::uint32_t> slots_;  // each name's text in shown_, if any needs one
  std::vector<std::string> shown_;
};

}  // namespace

TNameList::TNameList(QWidget* parent, bool multiSelect, bool sorted)
    : QListView(parent), model_(new NameListModel(this)), sorted_(sorted) {
  setModel(model_);
  setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                               : QAbstractItemView::SingleSelection);
  // Every entry is one line: the view need not measure each one.
  setUniformItemSizes(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int TNameList::Count() const {
  return model_->rowCount();
}

void TNameList::Clear() {
  model_->Reset({}, {});
  topIndex_ = 0;
}

void TNameList::AddName(std::string_view bytes) {
  const int row = sorted_ ? SortedRow(Count(), qtcore::ReadableName(bytes).toStdString(),
                                      [this](int mid) { return Text(mid); })
                          : Count();
  model_->Insert(row, bytes);
}

void TNameList::AddNames(const std::vector<std::string_view>& names) {
  // The entries there already, then the new ones; sorted, one sort for all.
  std::vector<std::string_view> all;
  const std::vector<std::string_view>* entries = &names;
  if (Count() > 0) {
    all.reserve(static_cast<std::size_t>(Count()) + names.size());
    for (int i = 0; i < Count(); ++i) all.push_back(model_->Name(i));
    all.insert(all.end(), names.begin(), names.end());
    entries = &all;
  }
  std::vector<std::uint32_t> order(entries->size());
  std::iota(order.begin(), order.end(), 0);
  if (sorted_ && !InShownOrder(*entries)) {
    const SortKeys keys(*entries);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys.Less(a, b); });
  }
  std::size_t total = 0;
  for (std::string_view name : *entries) total += name.size();
  std::string bytes;
  bytes.reserve(total);
  std::vector<std::size_t> ends;
  ends.reserve(entries->size());
  for (std::uint32_t i : order) {
    bytes += (*entries)[i];
    ends.push_back(bytes.size());
  }
  model_->Reset(std::move(bytes), std::move(ends));
}

std::string TNameList::Text(int row) const {
  if (row < 0 || row >= Count()) return {};
  return qtcore::ReadableName(model_->Name(row)).toStdString();
}

std::string TNameList::Name(int row) const {
  if (row < 0 || row >= Count()) return {};
  return std::string(model_->Name(row));
}

std::vector<std::string> TNameList::Texts() const {
  std::vector<std::string> out;
  out.reserve(Count());
  for (int i = 0; i < Count(); ++i) out.push_back(Text(i));
  return out;
}

std::vector<std::string> TNameList::Names() const {
  std::vector<std::string> out;
  out.reserve(Count());
  for (int i = 0; i < Count(); ++i) out.emplace_back(model_->Name(i));
  return out;
}

std::vector<int> TNameList::SelectedRows() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

std::vector<std::string> TNameList::SelectedTexts() const {
  std::vector<std::string> out;
  for (int row : SelectedRows()) out.push_back(Text(row));
  return out;
}

std::vector<std::string> TNameList::SelectedNames() const {
  std::vector<std::string> out;
  for (int row : SelectedRows()) out.emplace_back(model_->Name(row));
  return out;
}

std::optional<std::string> TNameList::FirstSelectedName() const {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return std::nullopt;
  return std::string(model_->Name(rows.front()));
}

void TNameList::SetSelected(int row, bool selected) {
  if (row < 0 || row >= Count()) return;
  selectionModel()->select(model_->index(row),
                           selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

bool TNameList::IsSelected(int row) const {
  return row >= 0 && row < Count() && selectionModel()->isSelected(model_->index(row));
}

int TNameList::FindText(std::string_view text) const {
  for (int i = 0; i < Count(); ++i)
    if (Text(i) == text) return i;
  return -1;
}

int TNameList::TopIndex() const {
  return TopRow(*this, topIndex_);
}

void TNameList::SetTopIndex(int row) {
  if (ScrollRowToTop(*this, row)) topIndex_ = row;
}

int TopRow(const QAbstractItemView& view, int remembered) {
  if (view.isVisible()) {
    const QModelIndex top = view.indexAt(QPoint(1, 1));
    if (top.isValid()) return top.row();
  }
  return remembered;
}

bool ScrollRowToTop(QAbstractItemView& view, int row) {
  if (row < 0 || row >= view.model()->rowCount()) return false;
  view.scrollTo(view.model()->index(row, 0), QAbstractItemView::PositionAtTop);
  return true;
}

}  // namespace corvane::forms
