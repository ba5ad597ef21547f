/*
 * Builds the Restore System window from the same TFolderRunPanel as Copy System, at other places,
 * with Restore and Exit buttons and no check box. Drive and folder changes go to the panel.
 * Restore passes the folder line, the panel's view and RestoreSystemFiles to RunFromFolderLine and
 * treats any result other than Done as a failure. FormCreate empties the folder line, and each
 * activation hides the gauge.
 */
#include "system/forms/restore_form.h"

#include <string>

#include "platform/core/ui.h"
#include "platform/forms/application.h"
#include "platform/forms/look.h"
#include "system/system_copy.h"

namespace corvane::system_forms {

TResSys* ResSys = nullptr;

using forms::Guard;

namespace {
QFont WindowFont() {
  return forms::PointFont("MS Sans Serif", 8);
}
}  // namespace

// Panel is declared before the alias fields, so it is built first and the aliases copy its live
// pointers.
TResSys::TResSys()
    : TForm("Restore System"),
      Panel(this, WindowFont(), "Select Path for Restore",
            {.caption = {120, 16, 169, 17},
             .drive = {120, 32, 169, 19},
             .folders = {120, 56, 169, 129},
             .line = {0, 184, 425, 17},
             .gauge = {120, 208, 169, 17}}),
      Label1(Panel.Caption),
      DriveComboBox1(Panel.DriveComboBox),
      DirectoryListBox1(Panel.DirectoryListBox),
      Label2(Panel.FolderLine),
      CGauge1(Panel.Gauge) {
  setWindowFlags(Qt::Tool);
  setFixedSize(427, 310);
  setFont(WindowFont());
  QFont bold = font();
  bold.setBold(true);

  Button1 = new QPushButton("&Restore", this);
  Button1->setFont(bold);
  Button1->setDefault(true);
  Button1->setGeometry(72, 256, 81, 33);
  QObject::connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }));

  Button2 = new QPushButton("E&xit", this);
  Button2->setFont(bold);
  Button2->setGeometry(248, 256, 81, 33);
  QObject::connect(Button2, &QPushButton::clicked, this, Guard([this] { Button2Click(); }));

  // Tab starts at Restore, then drive box, folder list and Exit.
  setTabOrder(Button1, DriveComboBox1);
  setTabOrder(DriveComboBox1, DirectoryListBox1);
  setTabOrder(DirectoryListBox1, Button2);
  CenterOnScreen();
}

void TResSys::FormCreate() {
  Label2->clear();
}

void TResSys::FormActivate() {
  CGauge1->hide();
}

void TResSys::DriveComboBox1Change() {
  Panel.DriveChange();
}

void TResSys::DirectoryListBox1Change() {
  Panel.DirectoryChange();
}

void TResSys::Button1Click() {
  auto outcome =
      system::RunFromFolderLine(Panel.FolderLineText(), Panel.View(), system::RestoreSystemFiles);
  // An empty outcome ends the click with no message from this window.
  if (!outcome) return;

  // Every result other than Done takes this path, with failedFile named in the message.
  if (outcome->result != system::RunResult::Done) {
    // The run stopped at the file it could not write and logged nothing.
    core::MessageBox(outcome->failedFile +
                         " could not be written whole.  The System Files have not all been "
                         "Restored.",
                     "Restore Failed", core::MB_OK);
    return;
  }
  core::MessageBox("System Files have been Restored. ", "System Files Restored", core::MB_OK);
  // Only a successful restore closes the window; a failure leaves it open.
  Close();
}

void TResSys::Button2Click() {
  Close();
}

}  // namespace corvane::system_forms
