/*
 * Keeps two things for each remote list entry: the readable text that is shown and, under
 * kBytesRole, the server's raw bytes. Name returns the bytes, while sorting goes by the shown
 * text. AddName inserts one entry at its sorted place, and AddNames rebuilds the whole list with
 * one stable sort. Names, SelectedNames and FirstSelectedName read the bytes back in row order.
 */
#include "ftp/forms/remote_list.h"

#include <algorithm>

#include "ftp/remote_names.h"
#include "platform/core/text.h"

namespace corvane {

namespace {
constexpr int kBytesRole = Qt::UserRole;
}

TRemoteListBox::TRemoteListBox(QWidget* parent, bool multiSelect, bool sorted)
    : TListBox(parent, multiSelect, sorted) {}

void TRemoteListBox::AddName(std::string_view bytes) {
  const QString shown = ReadableRemoteName(bytes);
  int row = count();
  if (Sorted()) {
    // Ordered as the user reads the names, without regard to case.
    const std::string key = shown.toStdString();
    // A binary search for the first row whose text sorts after the key, so a name equal to listed
    // ones goes after them. With rows a, B, b and key b, lo ends at 3.
    int lo = 0, hi = count();
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (text::LessNoCase(key, Text(mid))) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    row = lo;
  }
  auto* entry = new QListWidgetItem(shown);
  entry->setData(kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  insertItem(row, entry);
}

void TRemoteListBox::AddNames(const std::vector<std::string>& names) {
  if (!Sorted()) {
    for (const auto& name : names) AddName(name);
    return;
  }
  // A listing of many thousands of files: one sort, not an insertion per name.
  struct Entry {
    std::string key;  // what the user reads, the sort key
    QString shown;
    QByteArray bytes;
  };
  std::vector<Entry> all;
  all.reserve(static_cast<std::size_t>(count()) + names.size());
  for (int i = 0; i < count(); ++i) {
    const std::string bytes = Name(i);
    all.push_back({Text(i), item(i)->text(), QByteArray(bytes.data(), qsizetype(bytes.size()))});
  }
  for (const auto& name : names) {
    QString shown = ReadableRemoteName(name);
    all.push_back({shown.toStdString(), shown, QByteArray(name.data(), qsizetype(name.size()))});
  }
  // A stable sort keeps equal names in their order: existing rows come before new ones, and new
  // ones stay in the order the listing gave them.
  std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
    return text::LessNoCase(a.key, b.key);
  });
  clear();
  for (const Entry& e : all) {
    auto* entry = new QListWidgetItem(e.shown);
    entry->setData(kBytesRole, e.bytes);
    addItem(entry);
  }
}

std::string TRemoteListBox::Name(int row) const {
  const QListWidgetItem* entry = item(row);
  // A row out of range gives an empty string.
  if (!entry) return {};
  const QVariant bytes = entry->data(kBytesRole);
  if (!bytes.isValid()) return entry->text().toStdString();  // added as plain text
  return bytes.toByteArray().toStdString();
}

std::vector<std::string> TRemoteListBox::Names() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i) out.push_back(Name(i));
  return out;
}

std::vector<std::string> TRemoteListBox::SelectedNames() const {
  std::vector<std::string> out;
  for (int i = 0; i < count(); ++i)
    if (item(i)->isSelected()) out.push_back(Name(i));
  return out;
}

std::optional<std::string> TRemoteListBox::FirstSelectedName() const {
  for (int i = 0; i < count(); ++i)
    if (item(i)->isSelected()) return Name(i);
  return std::nullopt;
}

}  // namespace corvane
