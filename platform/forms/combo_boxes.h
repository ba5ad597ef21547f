// The boxes the key components, code names and settings are typed or picked in: the Code
// Book, the FTP window and the message window fill and read them alike.
#pragma once

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace corvane::forms {

// An editable box whose text stays as typed: no completion that could change its letter
// case, and Enter adds nothing to the list.
QComboBox* NewTypingBox(QWidget* parent);
// A typing box under its caption, as the settings of the FTP window and the message window
// are laid out.
struct CaptionedBox {
  const char* caption;
  QLabel*& label;
  QComboBox*& box;
};
// Makes the boxes and lays them two to a row of `grid` from `firstRow` on, left then right,
// each caption in one grid row and its box in the next. Each caption is made just before its
// box, so that the boxes take the focus in the order they are laid.
void AddCaptionedBoxes(QGridLayout* grid, QWidget* parent, int firstRow,
                       std::initializer_list<CaptionedBox> boxes);
// No entries and no text.
void EmptyBox(QComboBox* box);
// Adds the entries; the first becomes the box's text (none: no text).
void FillBox(QComboBox* box, const std::vector<std::string>& items);
// "1" to "count", the entries of a box that picks a record by its number.
std::vector<std::string> CountingNumbers(std::int64_t count);
// The box's text as the program's UTF-8.
std::string BoxText(const QComboBox* box);

}  // namespace corvane::forms
