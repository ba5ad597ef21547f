/*
 * Implements the list boxes the windows use. TListBox either appends its texts or inserts each one
 * at the row SortedRow picks, and merges bulk additions with a single stable, case-blind sort.
 * TNameListBox shows each name through ReadableName and stores the name's raw bytes under
 * Qt::UserRole; it sorts by the shown text, so its rows agree with what the user reads.
 * TFileListBox lists the regular, non-hidden files of one Windows-path folder, read through
 * drive::HostPath, and hands them to AddNames as a single batch.
 */
#include "platform/forms/file_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/core/text.h"
#include "platform/drive/drive.h"
#include "platform/forms/name_list.h"
#include "platform/qtcore/decode.h"
#include "platform/qtcore/qt_string.h"

namespace fs = std::filesystem;

namespace corvane::forms {

TListBox::TListBox(QWidget* parent, bool multiSelect, bool sorted)
    : QListWidget(parent), sorted_(sorted) {
  // ExtendedSelection lets Shift and Ctrl select several entries.
  setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                               : QAbstractItemView::SingleSelection);
  // Every entry is one line: the view need not measure each one (lists of many thousands).
  setUniformItemSizes(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void TListBox::Clear() {
  clear();
  // An emptied list has no rows, so the remembered top row goes back to 0.
  topIndex_ = 0;
}

void TListBox::Add(std::string_view text) {
  // SortedRow is given the row count and a reader of each row's text; an unsorted list always
  // appends.
  const int row =
      sorted_ ? SortedRow(count(), text, [this](int mid) { return Text(mid); }) : count();
  insertItem(row, qtcore::ToQ(text));
}

void TListBox::AddAll(std::vector<std::string> texts) {
  if (sorted_) {
    // The current texts and the new ones are sorted together and the list is rebuilt. The stable
    // sort keeps texts that differ only in case in their earlier order: with "b" listed, adding
    // "A" and "B" gives "A", "b", "B".
    std::vector<std::string> all = Texts();
    all.insert(all.end(), std::make_move_iterator(texts.begin()),
               std::make_move_iterator(texts.end()));
    std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
      return core::LessNoCase(a, b);
    });
    texts = std::move(all);
    clear();
  }
  QStringList items;
  items.reserve(static_cast<int>(texts.size()));
  for (const auto& t : texts) items.push_back(qtcore::ToQ(t));
  addItems(items);
}

std::string TListBox::Text(int row) const {
  const QListWidgetItem* it = item(row);
  // A row outside the list gives an empty string.
  return it ? it->text().toStdString() : std::string();
}

std::vector<std::string> TListBox::Texts() const {
  std::vector<std::string> out;
  out.reserve(count());
  for (int i = 0; i < count(); ++i) out.push_back(Text(i));
  return out;
}

std::vector<std::string> TListBox::SelectedTexts() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i) {
    if (item(i)->isSelected()) out.push_back(Text(i));
  }
  return out;
}

std::optional<std::string> TListBox::FirstSelected() const {
  for (int i = 0; i < count(); ++i) {
    if (item(i)->isSelected()) return Text(i);
  }
  return std::nullopt;
}

int TListBox::TopIndex() const {
  return TopRow(*this, topIndex_);
}

void TListBox::SetTopIndex(int row) {
  // topIndex_ is updated only when ScrollRowToTop reports that it scrolled.
  if (ScrollRowToTop(*this, row)) topIndex_ = row;
}

namespace {
constexpr int kBytesRole = Qt::UserRole;

QListWidgetItem* NameItem(const QString& shown, std::string_view bytes) {
  auto* entry = new QListWidgetItem(shown);
  entry->setData(kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return entry;
}
}  // namespace

void TNameListBox::AddName(std::string_view bytes) {
  const QString shown = qtcore::ReadableName(bytes);
  // The shown text is the sort key, the same text that Text() returns for the rows compared
  // against.
  const std::string key = shown.toStdString();
  // Ordered as the user reads the names, without regard to case.
  const int row =
      Sorted() ? SortedRow(count(), key, [this](int mid) { return Text(mid); }) : count();
  insertItem(row, NameItem(shown, bytes));
}

void TNameListBox::AddNames(const std::vector<std::string>& names) {
  if (!Sorted()) {
    for (const auto& name : names) AddName(name);
    return;
  }
  // A folder of many thousands of files: one sort, not an insertion per name.
  struct Entry {
    std::string key;  // what the user reads, the sort key
    std::string bytes;
  };
  std::vector<Entry> all;
  all.reserve(static_cast<std::size_t>(count()) + names.size());
  // The existing entries are read back with both their shown text and their bytes, so the rebuild
  // loses neither.
  for (int i = 0; i < count(); ++i) all.push_back({Text(i), Name(i)});
  for (const auto& name : names) all.push_back({qtcore::ReadableName(name).toStdString(), name});
  std::stable_sort(all.begin(), all.end(),
                   [](const Entry& a, const Entry& b) { return core::LessNoCase(a.key, b.key); });
  clear();
  for (const Entry& e : all) addItem(NameItem(qtcore::ToQ(e.key), e.bytes));
}

std::string TNameListBox::Name(int row) const {
  const QListWidgetItem* entry = item(row);
  if (!entry) return {};
  const QVariant bytes = entry->data(kBytesRole);
  // Entries added through TListBox::Add carry no bytes, so their text stands in.
  if (!bytes.isValid()) return entry->text().toStdString();  // added as plain text
  return bytes.toByteArray().toStdString();
}

std::vector<std::string> TNameListBox::Names() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i) out.push_back(Name(i));
  return out;
}

std::vector<std::string> TNameListBox::SelectedNames() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i)
    if (item(i)->isSelected()) out.push_back(Name(i));
  return out;
}

std::optional<std::string> TNameListBox::FirstSelectedName() const {
  for (int i = 0; i < count(); ++i)
    if (item(i)->isSelected()) return Name(i);
  return std::nullopt;
}

TFileListBox::TFileListBox(QWidget* parent) : TNameListBox(parent, true, true) {}

// An empty path leaves the list empty.
void TFileListBox::SetDirectory(std::string_view winPath) {
  directory_ = std::string(winPath);
  Update();
}

void TFileListBox::Update() {
  Clear();
  if (directory_.empty()) return;
  std::vector<std::string> names;
  std::error_code ec;
  // An error while opening the folder or stepping through it ends the listing with the names
  // gathered so far.
  for (fs::directory_iterator it(drive::HostPath(directory_), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Hidden files (a leading dot) are not offered, as the folder views of the desktop do.
    if (name.empty() || name.front() == '.') continue;
    std::error_code kind;
    // Folders, and entries whose kind cannot be read, are left out; a link to a file counts as a
    // file, since the check follows links.
    if (it->is_regular_file(kind)) names.push_back(std::move(name));
  }
  // The list is sorted, so all the names go through AddNames' single sort.
  AddNames(names);
}

std::string TFileListBox::FilePath(std::string_view name) const {
  // The name's bytes are joined to the folder as they stand.
  return drive::JoinWin(directory_, name);
}

}  // namespace corvane::forms
