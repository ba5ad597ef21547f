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

void EmptyBox(QComboBox* box) {
  box->setEditText(QString());
  box->clear();
  box->setEditText(QString());
}

void FillBox(QComboBox* box, const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& item : items) list << ToQ(item);
  box->addItems(list);
  box->setEditText(list.isEmpty() ? QString() : list.front());
}

std::vector<std::string> CountingNumbers(std::int64_t count) {
  std::vector<std::string> numbers;
  for (std::int64_t n = 1; n <= count; ++n) numbers.push_back(std::to_string(n));
  return numbers;
}

std::string BoxText(const QComboBox* box) {
  return box->currentText().toStdString();
}

}  // namespace corvane::forms
