/*
 * Makes editable combo boxes that keep typed text as it stands, lays them out under captions in a
 * grid, and empties, fills and reads them, converting between the program's std::string text and
 * Qt strings.
 */
#include "platform/forms/combo_boxes.h"

#include <QStringList>

#include "platform/qtcore/qt_string.h"

namespace corvane::forms {

QComboBox* NewTypingBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  box->setCompleter(nullptr);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

void AddCaptionedBoxes(QGridLayout* grid, QWidget* parent, int firstRow,
                       std::initializer_list<CaptionedBox> boxes) {
  int i = 0;
  for (const CaptionedBox& b : boxes) {
    // Two boxes share each pair of grid rows: with firstRow 3, box 0 goes to rows 3 and 4 in
    // column 0, box 1 to rows 3 and 4 in column 1, and box 2 to rows 5 and 6 in column 0.
    const int row = firstRow + 2 * (i / 2);
    const int column = i % 2;
    // b is const, but its members are references, so these assignments set the caller's own label
    // and box pointers.
    b.label = new QLabel(b.caption, parent);
    b.box = NewTypingBox(parent);
    grid->addWidget(b.label, row, column);
    grid->addWidget(b.box, row + 1, column);
    ++i;
  }
}

void EmptyBox(QComboBox* box) {
  box->setEditText(QString());
  box->clear();
  box->setEditText(QString());
}

void FillBox(QComboBox* box, const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& item : items) list << qtcore::ToQ(item);
  box->addItems(list);
  box->setEditText(list.isEmpty() ? QString() : list.front());
}

std::vector<std::string> CountingNumbers(std::int64_t count) {
  std::vector<std::string> numbers;
  // A count of zero or less gives an empty list.
  for (std::int64_t n = 1; n <= count; ++n) numbers.push_back(std::to_string(n));
  return numbers;
}

std::string BoxText(const QComboBox* box) {
  // QString::toStdString yields UTF-8.
  return box->currentText().toStdString();
}

}  // namespace corvane::forms
