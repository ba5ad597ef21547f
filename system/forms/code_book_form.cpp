/*
 * Builds and runs the Code Book window: a name box above four key component boxes, with Save,
 * Delete and Exit buttons. Each activation empties every box and refills it, the components from
 * the key records and the names from the code book. Choosing a name loads its entry into the four
 * component boxes. Save and Delete cut the typed name to its stored length before acting, so their
 * messages name what the book holds, and they refill the name list when its set of names may have
 * changed.
 */
#include "system/forms/code_book_form.h"

#include <QStringList>

#include <algorithm>

#include "platform/core/text.h"
#include "platform/core/ui.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/forms/combo_boxes.h"
#include "platform/forms/widgets.h"
#include "system/code_book.h"
#include "system/forms/key_boxes.h"
#include "system/records/key_records.h"

namespace corvane::system_forms {

TCodeBook* CodeBook = nullptr;

namespace {

// Every box shares the height of 21 and differs only in its position and width.
QComboBox* MakeBox(QWidget* parent, int left, int top, int width) {
  auto* box = forms::NewTypingBox(parent);
  box->setGeometry(left, top, width, 21);
  return box;
}

QLabel* MakeLabel(QWidget* parent, const char* caption, int left, int top) {
  auto* label = new QLabel(caption, parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

TCodeBook::TCodeBook() : TForm("Code Book") {
  // The fixed width fits the last box, whose right edge is 496+145=641, inside 656.
  setWindowFlags(Qt::Tool);
  setFixedSize(656, 168);

  Label5 = MakeLabel(this, "Select or Enter New", 16, 8);
  ComboBox5 = MakeBox(this, 16, 24, 249);
  Label1 = MakeLabel(this, "Key Component 1", 16, 64);
  ComboBox1 = MakeBox(this, 16, 80, 145);
  Label2 = MakeLabel(this, "Key Component 2", 176, 64);
  ComboBox2 = MakeBox(this, 176, 80, 145);
  Label3 = MakeLabel(this, "Key Component 3 - Text", 336, 64);
  ComboBox3 = MakeBox(this, 336, 80, 145);
  Label4 = MakeLabel(this, "Key Component 3 - Binary", 496, 64);
  ComboBox4 = MakeBox(this, 496, 80, 145);

  Button2 = new QPushButton("&Save", this);
  Button2->setGeometry(204, 124, 75, 25);
  Button3 = new QPushButton("&Delete", this);
  Button3->setGeometry(290, 124, 75, 25);
  Button1 = new QPushButton("E&xit", this);
  Button1->setGeometry(376, 124, 75, 25);

  // activated fires only when the user chooses from the list, not on typing or setEditText, so
  // loading an entry cannot trigger it again.
  QObject::connect(ComboBox5, &QComboBox::activated, this,
                   forms::Guard<int>([this](int) { ComboBox5Click(); }));
  QObject::connect(Button2, &QPushButton::clicked, this, forms::Guard([this] { Button2Click(); }));
  QObject::connect(Button3, &QPushButton::clicked, this, forms::Guard([this] { Button3Click(); }));
  QObject::connect(Button1, &QPushButton::clicked, this, forms::Guard([this] { Button1Click(); }));

  CenterOnScreen();
}

void TCodeBook::FormActivate() {
  // Held through the whole refill, which reads both the key records and the code book.
  core::HourGlass wait;
  for (QComboBox* box : {ComboBox5, ComboBox1, ComboBox2, ComboBox3, ComboBox4})
    forms::EmptyBox(box);
  FillKeyComponentBoxes(ComboBox1, ComboBox2, ComboBox3, ComboBox4);
  FillCodeNames();
  // Filling the list can select its first name; clearing the edit text afterwards opens the window
  // with no name chosen.
  ComboBox5->setEditText(QString());
}

void TCodeBook::FillCodeNames() {
  ComboBox5->clear();
  std::vector<std::string> sorted = system::ReadCodeNames();
  // The list shows the names sorted without regard to case, by the rule that finds them.
  std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    // stable_sort keeps file order among names that are equal without regard to case, so the one
    // found first is listed first.
    return core::LessNoCase(a, b);
  });
  QStringList names;
  for (const auto& name : sorted) names << forms::ToQ(name);
  ComboBox5->addItems(names);
}

void TCodeBook::ComboBox5Click() {
  std::string name = forms::BoxText(ComboBox5);
  // An empty edit text names nothing, so the component boxes keep what they show.
  if (name.empty()) return;
  core::HourGlass wait;
  auto entry = system::FindCodeBookEntry(name);
  // A name with no entry, such as a new one being typed, leaves the four component boxes
  // unchanged.
  if (!entry) return;
  ComboBox1->setEditText(forms::ToQ(entry->WheelSetName));
  ComboBox2->setEditText(forms::ToQ(entry->SchemeNumber));
  ComboBox3->setEditText(forms::ToQ(entry->TextParameterNumber));
  ComboBox4->setEditText(forms::ToQ(entry->BinaryParameterNumber));
}

void TCodeBook::Button2Click() {
  // The name is cut first, so the messages show it as stored: a 35-byte ASCII name is saved and
  // reported as its first 29 bytes.
  std::string name = system::CutCodeName(forms::BoxText(ComboBox5));
  if (name.empty()) {
    core::MessageBox("You must select a Code Name or enter a new Code Name.", "No Code Name Given",
                     core::MB_OK);
    return;
  }
  system::CodeBookSave outcome;
  {
    core::HourGlass wait;
    // The initializer follows CodeBookRecord's field order: box 1 is the wheel set, box 2 the
    // scheme, box 3 the text parameter and box 4 the binary one. The components go in uncut, and
    // SaveCodeBookEntry cuts each to its slot.
    outcome = system::SaveCodeBookEntry({name, forms::BoxText(ComboBox1), forms::BoxText(ComboBox2),
                                         forms::BoxText(ComboBox3), forms::BoxText(ComboBox4)});
    // After an update the list keeps its old spelling until the next activation.
    if (outcome == system::CodeBookSave::Added) FillCodeNames();
  }
  // On failure the name stays in its box, so Save can be pressed again as it is.
  if (outcome == system::CodeBookSave::Failed) {
    core::MessageBox(name + " was not Saved.  The Code Book could not be written.",
                     "Code Book Not Updated", core::MB_OK);
    return;
  }
  ComboBox5->setEditText(QString());
  core::MessageBox(
      name + (outcome == system::CodeBookSave::Updated ? " was Updated." : " was Added."),
      "Code Book Updated", core::MB_OK);
}

void TCodeBook::Button3Click() {
  // Deletion drops every entry that matches without regard to case, so "abc" also removes "ABC".
  std::string name = system::CutCodeName(forms::BoxText(ComboBox5));
  if (name.empty()) {
    core::MessageBox("Code Book Name is not selected.", "No Code Name", core::MB_OK);
    ComboBox5->setEditText(QString());
    return;
  }
  bool deleted;
  {
    core::HourGlass wait;
    deleted = system::DeleteCodeBookEntries(name);
  }
  // On failure the list keeps its names, since the book is left as it was.
  if (!deleted) {
    core::MessageBox(name + " was not Deleted.  The Code Book could not be written.", "Not Deleted",
                     core::MB_OK);
    return;
  }
  core::MessageBox(name + " was Deleted.", "Deleted", core::MB_OK);
  // Refilled after the message, so the deleted names leave the list.
  FillCodeNames();
  ComboBox5->setEditText(QString());
}

void TCodeBook::Button1Click() {
  Close();
}

}  // namespace corvane::system_forms
