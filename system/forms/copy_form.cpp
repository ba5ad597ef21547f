/*
 * Builds the Copy System window around a shared TFolderRunPanel, then adds the Copy and Exit
 * buttons and the "Include Code Book" check box. Drive and folder changes go to the panel, which
 * keeps the folder list and the folder line in step. Copy reads the check box once, hands the
 * folder line and the panel's view to RunFromFolderLine with a copy step that carries that choice,
 * and reports by the outcome's result. FormCreate empties the folder line and hides the gauge;
 * FormActivate ticks the check box.
 */
#include "system/forms/copy_form.h"

#include <QPalette>

#include <string>

#include "platform/core/ui.h"
#include "platform/forms/application.h"
#include "platform/forms/look.h"
#include "system/system_copy.h"

namespace corvane::system_forms {

// Starts null; this file never sets it.
TTransSys* TransSys = nullptr;

using forms::Guard;

namespace {
QFont WindowFont() {
  return forms::PointFont("MS Sans Serif", 8);
}
}  // namespace

// Panel is declared before the alias fields in the class, so it is built first and the aliases
// copy pointers it has already made; moving Panel below them in the class would leave them null or
// garbage.
TTransSys::TTransSys()
    : TForm("Copy System"),
      Panel(this, WindowFont(), "Select Path for Transfer",
            {.caption = {152, 16, 161, 17},
             .drive = {152, 32, 161, 19},
             .folders = {152, 56, 161, 137},
             .line = {0, 200, 457, 13},
             .gauge = {152, 216, 161, 17}}),
      DriveComboBox1(Panel.DriveComboBox),
      DirectoryListBox1(Panel.DirectoryListBox),
      Label1(Panel.Caption),
      Label2(Panel.FolderLine),
      CGauge1(Panel.Gauge) {
  setWindowFlags(Qt::Tool);
  setFixedSize(479, 307);
  setFont(WindowFont());
  QFont bold = font();
  bold.setBold(true);
  // A white box through the palette: a style sheet's ground would also cover the highlight of
  // the drop-down's entries, leaving the highlighted one white on white.
  QPalette white = DriveComboBox1->palette();
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
    white.setColor(role, forms::clWhite);
  DriveComboBox1->setPalette(white);

  // The default button, so Enter in the window starts the copy.
  Button1 = new QPushButton("&Copy", this);
  Button1->setFont(bold);
  Button1->setDefault(true);
  Button1->setGeometry(112, 256, 81, 33);
  QObject::connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }));

  Button2 = new QPushButton("E&xit", this);
  Button2->setFont(bold);
  Button2->setGeometry(272, 256, 81, 33);
  QObject::connect(Button2, &QPushButton::clicked, this, Guard([this] { Button2Click(); }));

  CheckBox1 = new QCheckBox(this);
  CheckBox1->setGeometry(336, 128, 17, 17);

  Label3 = new QLabel("Include Code Book", this);
  Label3->setFont(bold);
  Label3->setGeometry(357, 129, 109, 13);
  Label3->setBuddy(CheckBox1);

  // Tab runs drive box, folder list, Copy, Exit, then the check box, not the order in which the
  // controls were made.
  setTabOrder(DriveComboBox1, DirectoryListBox1);
  setTabOrder(DirectoryListBox1, Button1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, CheckBox1);
  CenterOnScreen();
}

void TTransSys::FormCreate() {
  Label2->clear();
  CGauge1->hide();
}

void TTransSys::FormActivate() {
  // Runs on every activation, so a box the user unticked on an earlier visit is ticked again; it
  // can still be unticked before Copy is pressed.
  if (!CheckBox1->isChecked()) CheckBox1->setChecked(true);
}

void TTransSys::DriveComboBox1Change() {
  Panel.DriveChange();
}

void TTransSys::DirectoryListBox1Change() {
  Panel.DirectoryChange();
}

void TTransSys::Button1Click() {
  // Read once and captured by value, so the copy step sees the state the box had at the click.
  const bool includeCodeBook = CheckBox1->isChecked();
  auto outcome = system::RunFromFolderLine(
      Panel.FolderLineText(), Panel.View(),
      [includeCodeBook](std::string_view base, const system::RunView& view) {
        return system::CopySystemFiles(base, includeCodeBook, view);
      });
  // An empty outcome ends the click with no message from this window.
  if (!outcome) return;

  if (outcome->result == system::RunResult::NoRoom) {
    // Nothing was written; the folder line stays empty and the gauge at 0.
    core::MessageBox(
        "Target Directory does not contain enough disk space to copy your system.  Choose a "
        "different diskette or another drive to perform the Copy.",
        "Bad Disk Size", core::MB_OK);
    return;
  }
  if (outcome->result == system::RunResult::Failed) {
    // The run stopped at the file it could not write and logged nothing.
    core::MessageBox(outcome->failedFile +
                         " could not be written whole.  The copy is not a good backup of your "
                         "system.  The System Files are still present in your system directory.",
                     "Copy Failed", core::MB_OK);
    return;
  }
  core::MessageBox(
      "System Files have been Copied.  The System Files are still present in your system "
      "directory.",
      "System Files Copied", core::MB_OK);
  // Only a finished copy closes the window; both failures above return and leave it open for
  // another folder.
  Close();
}

void TTransSys::Button2Click() {
  Close();
}

}  // namespace corvane::system_forms
