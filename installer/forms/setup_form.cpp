/*
 * Builds the installer's title window and runs one installation from its Install button. On load,
 * it records the current working folder, as a Windows path, as SourceFolder. Install shows the
 * licence window modally, reads the answer back from the answer file, and installs only when that
 * line is OK. A callback shows each installation stage in the status line. Install ends the
 * application on every path, and so does Exit, so the window serves a single attempt.
 */
#include "installer/forms/setup_form.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include <filesystem>

#include "installer/forms/lic_agree_form.h"
#include "installer/forms/title_bar.h"
#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/forms/widgets.h"

namespace corvane::installer_forms {

// Empty when the current folder could not be found; the installation then looks for the medium's
// files under an empty folder.
std::string SourceFolder;
TSetup* Setup = nullptr;

namespace {

const char kInstalled[] = " Quorix FTP 4.0 Installed.";
const char kFailedCaption[] = "Installation Failed";

// The size is set in pixels so that the text fits the fixed pixel geometry the labels are given;
// the transparent background lets the window's colour show through.
QLabel* MakeLabel(QWidget* parent, const char* family, int px, bool bold, bool italic,
                  const char* color) {
  auto* label = new QLabel(parent);
  QFont font(family);
  font.setPixelSize(px);
  font.setBold(bold);
  font.setItalic(italic);
  label->setFont(font);
  label->setStyleSheet(QString("color: %1; background: transparent;").arg(color));
  return label;
}

}  // namespace

TSetup::TSetup() : TForm("Quorix Encryption FTP Setup") {
  // A title bar without system menu, minimise or maximise: Exit is the way out.
  KeepTitleBarBare(*this);
  setFixedSize(520, 360);
  setAutoFillBackground(true);
  QPalette ground = palette();
  ground.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));  // dark blue
  setPalette(ground);
  // Centres the window on the primary screen's available area; for example, an area of 1920 by
  // 1040 puts the top left corner at 700, 340. With no screen, the window stays where it was
  // placed.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

  Label1 = MakeLabel(this, "Times New Roman", 37, true, true, "yellow");
  Label1->setText("Quorix Encryption FTP");
  Label1->setGeometry(0, 20, 520, 48);
  Label1->setAlignment(Qt::AlignHCenter);
  Label6 = MakeLabel(this, "Times New Roman", 27, true, true, "yellow");
  Label6->setText("v4.0");
  Label6->setGeometry(0, 68, 520, 36);
  Label6->setAlignment(Qt::AlignHCenter);
  // Label2 and Label4 get their text in FormCreate, not here.
  Label2 = MakeLabel(this, "MS Sans Serif", 11, false, false, "white");
  Label2->setGeometry(0, 116, 520, 16);
  Label2->setAlignment(Qt::AlignHCenter);
  Label3 = MakeLabel(this, "MS Sans Serif", 11, false, false, "white");
  Label3->setText("All Rights Reserved");
  Label3->setGeometry(0, 134, 520, 16);
  Label3->setAlignment(Qt::AlignHCenter);
  Label4 = MakeLabel(this, "MS Sans Serif", 11, false, false, "white");
  Label4->setGeometry(60, 162, 400, 90);
  Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label4->setWordWrap(true);
  // The status line stays empty until the installation reports its first stage.
  Label5 = MakeLabel(this, "MS Sans Serif", 13, true, false, "yellow");
  Label5->setGeometry(0, 262, 520, 20);
  Label5->setAlignment(Qt::AlignHCenter);

  Command1 = new QPushButton("&Install", this);
  Command1->setGeometry(140, 300, 97, 33);
  Command3 = new QPushButton("E&xit", this);
  Command3->setGeometry(284, 300, 97, 33);
  connect(Command1, &QPushButton::clicked, this, forms::Guard([this] { Command1Click(); }));
  connect(Command3, &QPushButton::clicked, this, forms::Guard([this] { Command3Click(); }));
}

void TSetup::FormCreate() {
  Label2->setText(forms::ToQ("Copyright \u00a9 1999-2026 Trennic"));
  Label4->setText(
      "Trennic Encryption Products\n"
      "support@trennic.example\n\n"
      "WARNING: This program is protected by copyright law. Copying or passing it on without "
      "the written permission of Trennic is prohibited.");
  // This overload of current_path reports failure through ec instead of throwing.
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  SourceFolder = ec ? std::string() : drive::WinPath(here);
}

void TSetup::Command3Click() {
  forms::Application.MessageBox("Installation Cancelled.", "Installation Cancelled",
                                core::MB_OK | core::MB_ICONINFORMATION);
  forms::Application.Terminate();
}

void TSetup::Command1Click() {
  // Emptied first so that only an answer given in this showing counts.
  AgreementAnswer.clear();
  LicAgree->ShowModal();
  // Redraws at once, before the installation holds up the event loop, so the area the licence
  // window covered is not left stale.
  repaint();
  // Closed without an answer, or its answer could not be kept: nothing is installed.
  if (AgreementAnswer.empty()) {
    forms::Application.Terminate();
    return;
  }
  std::optional<std::string> answer;
  try {
    // A read error is caught and handled like a missing file: the answer stays empty.
    answer = drive::ReadFirstLine(drive::kQuorixLis, 80);
  } catch (const drive::ReadError&) {
    // Told below like a file that cannot be opened, and nothing is installed.
  }
  // Only a first line equal to OK installs; Nope, or any other line, ends the program without a
  // message.
  if (!answer) {
    forms::Application.MessageBox(
        "The answer file " + std::string(drive::kQuorixLis) + " could not be read.", kFailedCaption,
        core::MB_OK | core::MB_ICONSTOP);
  } else if (*answer == "OK") {
    installer::InstallOutcome outcome = InstallFiles();
    if (outcome.Done()) {
      forms::Application.MessageBox(kInstalled, "Installation Complete",
                                    core::MB_OK | core::MB_ICONINFORMATION);
    } else {
      // The outcome's failure text names the folder or file that stopped the installation.
      forms::Application.MessageBox(outcome.failure, kFailedCaption,
                                    core::MB_OK | core::MB_ICONSTOP);
    }
  }
  // Reached on every path through Install, so a second attempt is never possible.
  forms::Application.Terminate();
}

installer::InstallOutcome TSetup::InstallFiles() {
  core::HourGlass busy;
  // Each stage text goes to the status line, Label5.
  return installer::InstallFiles(
      SourceFolder, [this](std::string_view text) { forms::ShowStatus(Label5, text); });
}

void CreateSetupForms() {
  // Setup is created first and becomes the main form; LicAgree must exist before Install is
  // pressed, because Command1Click calls through that pointer.
  forms::Application.CreateForm(Setup);
  forms::Application.CreateForm(LicAgree);
}

}  // namespace corvane::installer_forms
