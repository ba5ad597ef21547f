/*
 * Runs the window that sets up and performs one message run, encryption or decryption.
 * FormActivate empties and refills every box. FillKeyLists loads the key components, the keys' sum
 * and the code book names, and preselects the name read from kToDat. It also reads the mode from
 * kCryptTyp and puts it in the caption and on the action button. Choosing a code name copies that
 * entry's components into the three key boxes. Button4Click gathers the boxes' texts, loads them
 * into the shared MessageEngine and an expansion table, runs the mode, logs success and closes.
 * MessageMode and MessageKeysSum are kept between activations and runs.
 */
#include "editor/forms/crypt_form.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "platform/core/text.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/forms/combo_boxes.h"
#include "platform/forms/widgets.h"
#include "system/code_book.h"
#include "system/forms/key_boxes.h"
#include "system/forms/open_restore.h"
#include "system/kill_system.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"
#include "system/records/system_log.h"
#include "system/records/system_present.h"

namespace corvane::editor_forms {

TCrypt* Crypt = nullptr;
// Set on each activation; Button4Click encrypts only when this equals "Encrypt" ignoring case, and
// any other value, empty included, decrypts.
std::string MessageMode;
// Overwritten only when FirstRecordKeysSum yields a value, so a failed read keeps the previous
// sum; zero disables Use Expansion.
std::int32_t MessageKeysSum = 0;

using forms::Guard;

namespace {

// Sets only the boxes' edit text from the record; the lists' contents and current items are left
// as they are.
void ShowComponents(QComboBox* wheelSet, QComboBox* scheme, QComboBox* parameter,
                    const system::CodeBookRecord& entry) {
  wheelSet->setEditText(forms::ToQ(entry.WheelSetName));
  scheme->setEditText(forms::ToQ(entry.SchemeNumber));
  parameter->setEditText(forms::ToQ(entry.TextParameterNumber));
}

}  // namespace

// Builds a tool window with a silver ground, white text and a bold font throughout.
TCrypt::TCrypt() : TForm("Encrypt Text Message") {
  setWindowFlag(Qt::Tool, true);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);

  auto* grid = new QGridLayout(this);
  Label1 = new QLabel("Select Encryption Setup", this);
  grid->addWidget(Label1, 0, 0, 1, 2, Qt::AlignHCenter);
  forms::AddCaptionedBoxes(grid, this, 1, {{"Code Book Entries", Label2, ComboBox4}});
  forms::AddCaptionedBoxes(grid, this, 3,
                           {{"Key Component 1", Label3, ComboBox1},
                            {"Key Component 2", Label4, ComboBox2},
                            {"Key Component 3", Label5, ComboBox3},
                            {"Use Expansion", Label6, ComboBox6},
                            {"Shift Ratio", Label7, ComboBox5}});

  Button3 = new QPushButton("&Kill System", this);
  Button2 = new QPushButton("&Restore System", this);
  Button4 = new QPushButton("Encrypt", this);
  Button1 = new QPushButton("E&xit", this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {Button3, Button2, Button4, Button1}) buttons->addWidget(b);
  grid->addLayout(buttons, 9, 0, 1, 2);
  Memo1 = new QPlainTextEdit(this);
  Memo1->hide();
  // Centred on the screen at the size its controls ask for.
  adjustSize();
  // Centring follows adjustSize so it uses the size the controls finally ask for.
  CenterOnScreen();

  // The code names are shown sorted, as the list box that held them always sorted them.
  connect(ComboBox4, &QComboBox::activated, this, Guard<int>([this](int) { ComboBox4Click(); }));
  connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }));
  connect(Button2, &QPushButton::clicked, this, Guard([this] { Button2Click(); }));
  connect(Button3, &QPushButton::clicked, this, Guard([this] { Button3Click(); }));
  connect(Button4, &QPushButton::clicked, this, Guard([this] { Button4Click(); }));
}

// The key boxes are filled first, then the keys' sum, then the preselection is read before the
// code book is scanned.
void TCrypt::FillKeyLists() {
  system_forms::FillKeyComponentBoxes(ComboBox1, ComboBox2, ComboBox3);
  if (auto sum = editor::FirstRecordKeysSum()) {
    MessageKeysSum = *sum;
    // For example, a sum of 0 greys out Use Expansion, leaving it showing "No".
    ComboBox6->setEnabled(MessageKeysSum != 0);
  }
  // A missing kToDat file gives an empty preselection, which matches no entry.
  const std::string preselect = drive::ReadFirstLine(drive::kToDat, 79).value_or("");

  // Cleared again after the items are added, because adding the first item to an empty combo box
  // makes it current and shows its text.
  ComboBox4->setEditText(QString());
  std::vector<system::CodeBookRecord> book = system::ReadCodeBook();
  std::vector<std::string> names;
  for (const auto& entry : book) names.push_back(entry.CodeName);
  // The sort ignores case, so "alpha", "Beta", "gamma" stay in that order; duplicates are kept.
  std::ranges::sort(names, core::LessNoCase);
  for (const auto& name : names) ComboBox4->addItem(forms::ToQ(name));
  ComboBox4->setEditText(QString());
  for (const auto& entry : book) {
    // The book is scanned in file order, not sorted order, so of several entries matching the
    // preselection, the last in the file sets the boxes.
    if (preselect.empty() || !system::SameCodeName(entry.CodeName, preselect)) continue;
    ShowComponents(ComboBox1, ComboBox2, ComboBox3, entry);  // the last such entry wins
    ComboBox4->setEditText(forms::ToQ(entry.CodeName));
  }
}

// Emptying all six boxes first keeps repeated activations from appending duplicate items.
void TCrypt::FormActivate() {
  Memo1->hide();
  core::HourGlass hourGlass;
  for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6})
    forms::EmptyBox(box);
  ComboBox6->addItem("Yes");
  ComboBox6->addItem("No");
  ComboBox6->setEditText("No");
  FillKeyLists();
  // Reread on every activation; without kCryptTyp the mode is empty, leaving the button blank and
  // the caption starting " using System".
  MessageMode = drive::ReadFirstLine(drive::kCryptTyp, 11).value_or("");
  const std::string systemName =
      std::string(core::CutUtf8(drive::ReadFirstLine(drive::kSysnameDat, 156).value_or(""), 39));
  SetCaption(MessageMode + " using System " + systemName);
  Button4->setText(forms::ToQ(MessageMode));
  std::vector<std::string> ratios;
  // Gives 93 two-digit ratios, "01" to "93"; for example n = 7 becomes "07" and n = 42 stays "42".
  for (int n = 1; n <= 93; ++n) ratios.push_back((n < 10 ? "0" : "") + std::to_string(n));
  forms::FillBox(ComboBox5, ratios);
}

// The lookup uses the box's current text, typed or chosen; a name with no entry leaves the key
// boxes unchanged.
void TCrypt::ComboBox4Click() {
  core::HourGlass hourGlass;
  if (auto entry = system::FindCodeBookEntry(forms::BoxText(ComboBox4)))
    ShowComponents(ComboBox1, ComboBox2, ComboBox3, *entry);
}

void TCrypt::Button1Click() {
  Close();
}

void TCrypt::Button2Click() {
  // With a system in place the gate only tells the user so, and the lists stay as they are.
  const bool restoreShown = !records::IsSystemPresent();
  system_forms::OpenRestoreSystem();
  if (!restoreShown) return;
  core::HourGlass hourGlass;
  // Only the code book and component boxes are refilled; Shift Ratio and Use Expansion keep their
  // values.
  for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) forms::EmptyBox(box);
  FillKeyLists();
}

void TCrypt::Button3Click() {
  // The boxes are not refreshed after the kill.
  system::KillSystemFiles(/*appendLogRecord=*/true);
}

editor::MessageBoxes TCrypt::Boxes() const {
  // The order is the three key components, then Shift Ratio, then Use Expansion, each as its text
  // stands.
  return {forms::BoxText(ComboBox1), forms::BoxText(ComboBox2), forms::BoxText(ComboBox3),
          forms::BoxText(ComboBox5), forms::BoxText(ComboBox6)};
}

void TCrypt::Button4Click() {
  const editor::MessageBoxes boxes = Boxes();
  // Filled by LoadMessageSetup and read by the run; freed when the method returns.
  auto table = std::make_unique<cipher::ExpansionCounts>();
  // A failed setup returns at once, with nothing logged and the window open.
  if (!editor::LoadMessageSetup(boxes, MessageKeysSum, editor::MessageEngine, *table)) return;
  const bool encrypt = core::EqualNoCase(MessageMode, "Encrypt");
  std::vector<cipher::RejectedCharacter> dropped;
  const editor::RunResult result =
      encrypt ? editor::EncryptMessage(editor::MessageEngine, *table, dropped)
              : editor::DecryptMessage(editor::MessageEngine, *table);
  if (result != editor::RunResult::Done) {
    core::SetCursor(core::Cursor::Default);
    return;  // the window stays open; the user has been told
  }
  // Logged only after a run ends as Done, before the cursor is reset.
  records::AppendLogEntry(editor::LogText(encrypt, boxes));
  core::SetCursor(core::Cursor::Default);
  if (encrypt) {
    int error = 0;
    // A failed write of the Done marker is reported, but the dropped-character report and the
    // close still follow.
    if (!drive::WriteWholeFile(drive::kCryptDneTxt, "Done", &error))
      core::TellFileNotWritten(drive::kCryptDneTxt, drive::SystemReasonText(error));
    if (!dropped.empty())
      core::MessageBox(cipher::ErrorsDetectedText(dropped), "Errors Detected", core::MB_OK);
  }
  Close();
}

}  // namespace corvane::editor_forms
