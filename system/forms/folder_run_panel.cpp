/*
 * Builds the caption, drive box, folder list, folder line and gauge as children of the given form,
 * so the form deletes them and the panel only holds pointers. The drive box's change refreshes the
 * folder list, and the folder list's change writes the chosen folder into the folder line. A run
 * reads its target from that line through FolderLineText and then writes its progress back through
 * the three callbacks View returns. The handlers capture this, so the panel must stay where it was
 * constructed, as it does as a member of its form.
 */
#include "system/forms/folder_run_panel.h"

#include <algorithm>

#include "platform/forms/application.h"

namespace corvane::system_forms {

TFolderRunPanel::TFolderRunPanel(QWidget* form, const QFont& font, const QString& caption,
                                 const Places& places) {
  QFont bold = font;
  bold.setBold(true);

  Caption = new QLabel(caption, form);
  Caption->setFont(bold);
  Caption->setAlignment(Qt::AlignHCenter);
  Caption->setGeometry(places.caption);

  DriveComboBox = new forms::TDriveComboBox(form);
  DriveComboBox->setGeometry(places.drive);
  // Wired here as well as through the form's own change handlers, which call the same methods.
  DriveComboBox->OnChange = [this] { DriveChange(); };

  DirectoryListBox = new forms::TDirectoryListBox(form);
  DirectoryListBox->setGeometry(places.folders);
  DirectoryListBox->OnChange = [this] { DirectoryChange(); };

  FolderLine = new QLabel(form);
  FolderLine->setFont(bold);
  FolderLine->setStyleSheet("color: maroon;");
  FolderLine->setAlignment(Qt::AlignHCenter);
  FolderLine->setGeometry(places.line);

  Gauge = new forms::TCGauge(form);
  Gauge->setStyleSheet(
      "QProgressBar { background-color: grey; } QProgressBar::chunk { background-color: navy; }");
  Gauge->setGeometry(places.gauge);
}

void TFolderRunPanel::DriveChange() {
  DirectoryListBox->SetDrive(DriveComboBox->Drive());
}

void TFolderRunPanel::DirectoryChange() {
  // What this line shows is what FolderLineText later returns as the run's target folder.
  forms::ShowStatus(FolderLine, DirectoryListBox->Directory());
}

system::RunView TFolderRunPanel::View() {
  return {[this](std::string_view text) { forms::ShowStatus(FolderLine, text); },
          [this](int percent) { Gauge->SetProgress(std::min(percent, 100)); },
          [this](bool shown) { Gauge->setVisible(shown); }};
}

std::string TFolderRunPanel::FolderLineText() const {
  // Read before the run starts, because during a run View overwrites this line with step text.
  return FolderLine->text().toStdString();
}

}  // namespace corvane::system_forms
