#include "system/forms/copy_form.h"

#include <algorithm>
#include <string>

#include "platform/core/ui.h"
#include "platform/forms/application.h"
#include "platform/forms/look.h"
#include "system/system_copy.h"

namespace corvane {

TTransSys* TransSys = nullptr;

using forms::Guard;

TTransSys::TTransSys() : TForm("Copy System") {
  setWindowFlags(Qt::Tool);
  setFixedSize(479, 307);
  setFont(forms::PointFont("MS Sans Serif", 8));
  QFont bold = font();
  bold.setBold(true);

  DriveComboBox1 = new forms::TDriveComboBox(this);
  DriveComboBox1->setStyleSheet("background-color: white;");
  DriveComboBox1->setGeometry(152, 32, 161, 19);
  DriveComboBox1->OnChange = [this] { DriveComboBox1Change(); };

  DirectoryListBox1 = new forms::TDirectoryListBox(this);
  DirectoryListBox1->setGeometry(152, 56, 161, 137);
  DirectoryListBox1->OnChange = [this] { DirectoryListBox1Change(); };

  Button1 = new QPushButton("&Copy", this);
  Button1->setFont(bold);
  Button1->setDefault(true);
  Button1->setGeometry(112, 256, 81, 33);
  QObject::connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }));

  Button2 = new QPushButton("E&xit", this);
  Button2->setFont(bold);
  Button2->setGeometry(272, 256, 81, 33);
  QObject::connect(Button2, &QPushButton::clicked, this, Guard([this] { Button2Click(); }));

  Label1 = new QLabel("Select Path for Transfer", this);
  Label1->setFont(bold);
  Label1->setAlignment(Qt::AlignHCenter);
  Label1->setGeometry(152, 16, 161, 17);

  Label2 = new QLabel(this);
  Label2->setFont(bold);
  Label2->setStyleSheet("color: maroon;");
  Label2->setAlignment(Qt::AlignHCenter);
  Label2->setGeometry(0, 200, 457, 13);

  CheckBox1 = new QCheckBox(this);
  CheckBox1->setGeometry(336, 128, 17, 17);

  Label3 = new QLabel("Include Code Book", this);
  Label3->setFont(bold);
  Label3->setGeometry(357, 129, 109, 13);
  Label3->setBuddy(CheckBox1);

  CGauge1 = new forms::TCGauge(this);
  CGauge1->setStyleSheet(
      "QProgressBar { background-color: grey; } QProgressBar::chunk { background-color: navy; }");
  CGauge1->setGeometry(152, 216, 161, 17);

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
  if (!CheckBox1->isChecked()) CheckBox1->setChecked(true);
}

void TTransSys::DriveComboBox1Change() {
  DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
}

void TTransSys::DirectoryListBox1Change() {
  forms::ShowStatus(Label2, DirectoryListBox1->Directory());
}

void TTransSys::Button1Click() {
  const bool includeCodeBook = CheckBox1->isChecked();
  auto outcome = syscopy::RunFromFolderLine(
      Label2->text().toStdString(), View(),
      [includeCodeBook](std::string_view base, const syscopy::RunView& view) {
        return syscopy::CopySystemFiles(base, includeCodeBook, view);
      });
  if (!outcome) return;

  if (outcome->result == syscopy::RunResult::NoRoom) {
    // Nothing was written; the folder line stays empty and the gauge at 0.
    ui::MessageBox(
        "Target Directory does not contain enough disk space to copy your system.  Choose a "
        "different diskette or another drive to perform the Copy.",
        "Bad Disk Size", ui::MB_OK);
    return;
  }
  if (outcome->result == syscopy::RunResult::Failed) {
    // The run stopped at the file it could not write and logged nothing.
    ui::MessageBox(outcome->failedFile +
                       " could not be written whole.  The copy is not a good backup of your "
                       "system.  The System Files are still present in your system directory.",
                   "Copy Failed", ui::MB_OK);
    return;
  }
  ui::MessageBox(
      "System Files have been Copied.  The System Files are still present in your system "
      "directory.",
      "System Files Copied", ui::MB_OK);
  Close();
}

void TTransSys::Button2Click() {
  Close();
}

syscopy::RunView TTransSys::View() {
  return {[this](std::string_view text) { forms::ShowStatus(Label2, text); },
          [this](int percent) { CGauge1->SetProgress(std::min(percent, 100)); },
          [this](bool shown) { CGauge1->setVisible(shown); }};
}

}  // namespace corvane
