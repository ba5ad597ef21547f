// The boxes the key components, code names and settings are typed or picked in: the Code
// Book, the FTP window and the message window fill and read them alike.
#pragma once

#include <QComboBox>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::forms {

// An editable box whose text stays as typed: no completion that could change its letter
// case, and Enter adds nothing to the list.
QComboBox* NewTypingBox(QWidget* parent);
// No entries and no text.
void EmptyBox(QComboBox* box);
// Adds the entries; the first becomes the box's text (none: no text).
void FillBox(QComboBox* box, const std::vector<std::string>& items);
// "1" to "count", the entries of a box that picks a record by its number.
std::vector<std::string> CountingNumbers(std::int64_t count);
// The box's text as the program's UTF-8.
std::string BoxText(const QComboBox* box);

}  // namespace corvane::forms
