// What Copy System and Restore System share: a caption over a drive box and a folder list,
// the folder line (the chosen folder, during a run the current step) and the gauge of a run,
// and the handlers that tie them together. Each window places the panel and adds its buttons.
#pragma once

#include <QLabel>
#include <QRect>
#include <QWidget>

#include "platform/forms/drive_lists.h"
#include "platform/forms/widgets.h"
#include "system/system_copy.h"

namespace corvane::system_forms {

class TFolderRunPanel {
 public:
  struct Places {
    QRect caption;
    QRect drive;
    QRect folders;
    QRect line;
    QRect gauge;
  };

  // The controls are made children of `form` where `places` says; the caption and the folder
  // line are in the bold of `font`, the form's font.
  TFolderRunPanel(QWidget* form, const QFont& font, const QString& caption, const Places& places);

  QLabel* Caption;
  forms::TDriveComboBox* DriveComboBox;
  forms::TDirectoryListBox* DirectoryListBox;
  QLabel* FolderLine;
  forms::TCGauge* Gauge;

  // The folder list follows the drive; the folder line follows the folder list.
  void DriveChange();
  void DirectoryChange();
  // The folder line and the gauge as a copy run drives them.
  system::RunView View();
  // The folder line as the user left it: where a run reads its folder from.
  std::string FolderLineText() const;
};

}  // namespace corvane::system_forms
