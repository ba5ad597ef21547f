#include "system/forms/restore_form.h"

#include <algorithm>
#include <string>

#include "platform/core/ui.h"
#include "platform/forms/application.h"
#include "platform/forms/look.h"
#include "system/system_copy.h"

namespace corvane {

TResSys* ResSys = nullptr;

using forms::Guard;

TResSys::TResSys() : TForm("Restore System") {
  setWindowFlags(Qt::Tool);
  setFixedSize(427, 310);
  setFont(forms::PointFont("MS Sans Serif", 8));
  QFont bold = font();
  bold.setBold(true);

  Label1 = new QLabel("Select Path for Restore", this);
  Label1->setFont(bold);
  Label1->setAlignment(Qt::AlignHCenter);
  Label1->setGeometry(120, 16, 169, 17);

  DriveComboBox1 = new forms::TDriveComboBox(this);
  DriveComboBox1->setGeometry(120, 32, 169, 19);
  DriveComboBox1->OnChange = [this] { DriveComboBox1Change(); };

  DirectoryListBox1 = new forms::TDirectoryListBox(this);
  DirectoryListBox1->setGeometry(120, 56, 169, 129);
  DirectoryListBox1->OnChange = [this] { DirectoryListBox1Change(); };

  Label2 = new QLabel(this);
  Label2->setFont(bold);
  Label2->setStyleSheet("color: maroon;");
  Label2->setAlignment(Qt::AlignHCenter);
  Label2->setGeometry(0, 184, 425, 17);

  CGauge1 = new forms::TCGauge(this);
  CGauge1->setStyleSheet(
      "QProgressBar { background-color: grey; } QProgressBar::chunk { background-color: navy; }");
  CGauge1->setGeometry(120, 208, 169, 17);

  Button1 = new QPushButton("&Restore", this);
  Button1->setFont(bold);
  Button1->setDefault(true);
  Button1->setGeometry(72, 256, 81, 33);
  QObject::connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }));

  Button2 = new QPushButton("E&xit", this);
  Button2->setFont(bold);
  Button2->setGeometry(248, 256, 81, 33);
  QObject::connect(Button2, &QPushButton::clicked, this, Guard([this] { Button2Click(); }));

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
  DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
}

void TResSys::DirectoryListBox1Change() {
  forms::ShowStatus(Label2, DirectoryListBox1->Directory());
}

void TResSys::Button1Click() {
  auto outcome =
      syscopy::RunFromFolderLine(Label2->text().toStdString(), View(), syscopy::RestoreSystemFiles);
  if (!outcome) return;

  if (outcome->result != syscopy::RunResult::Done) {
    // The run stopped at the file it could not write and logged nothing.
    ui::MessageBox(outcome->failedFile +
                       " could not be written whole.  The System Files have not all been "
                       "Restored.",
                   "Restore Failed", ui::MB_OK);
    return;
  }
  ui::MessageBox("System Files have been Restored. ", "System Files Restored", ui::MB_OK);
  Close();
}

void TResSys::Button2Click() {
  Close();
}

syscopy::RunView TResSys::View() {
  return {[this](std::string_view text) { forms::ShowStatus(Label2, text); },
          [this](int percent) { CGauge1->SetProgress(std::min(percent, 100)); },
          [this](bool shown) { CGauge1->setVisible(shown); }};
}

}  // namespace corvane
