/*
 * Builds and runs the main window: a menu bar, a raised background panel and a strip of seven icon
 * buttons. Each button shares its click handler with a menu item and shows a text hint in one
 * label while hovered. Most handlers hide that hint, then open other windows through their global
 * pointers. Create refuses when a system is present, and Copy refuses when none is.
 * LaunchSiblingProgram starts another program by its path once its file can be opened.
 */
#include "app/main_form.h"

#include <QApplication>
#include <QStyle>
#include <QVBoxLayout>

#include "app/about_form.h"
#include "ftp/forms/define_form.h"
#include "ftp/forms/ftp_form.h"
#include "ftp/transfer.h"
#include "platform/core/text.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/forms/look.h"
#include "system/forms/code_book_form.h"
#include "system/forms/copy_form.h"
#include "system/forms/create_form.h"
#include "system/forms/open_restore.h"
#include "system/kill_system.h"
#include "system/records/system_present.h"

namespace corvane::app {

TMainPrg* MainPrg = nullptr;

using forms::Guard;

namespace {

// Connects the item's triggered signal to the guarded handler, with the action itself as the
// context object, so the connection ends when the action is deleted. Returns the action so the
// caller can keep it in a field.
QAction* AddItem(QMenu* menu, const char* caption, std::function<void()> handler) {
  QAction* action = menu->addAction(caption);
  QObject::connect(action, &QAction::triggered, action, Guard(std::move(handler)));
  return action;
}

}  // namespace

TMainPrg::TMainPrg() : TForm("Quorix Encryption FTP v4.0") {
  move(27, 103);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  MainMenu1 = new QMenuBar(this);
  // As the layout's menu bar it sits above the panel and takes no slot in the stack.
  layout->setMenuBar(MainMenu1);
  File1 = MainMenu1->addMenu("&File");
  About1 = AddItem(File1, "&About", [this] { About1Click(); });
  Links1 = File1->addMenu("&Links");
  Skarvolin331 = AddItem(Links1, "Quorix 5.0", [this] { Skarvolin331Click(); });
  SkarvolinChat1 = AddItem(Links1, "Quorix Messenger", [this] { SkarvolinChat1Click(); });
  SkarvolinEMail1 = AddItem(Links1, "Quorix Email", [this] { SkarvolinEMail1Click(); });
  Exit1 = AddItem(File1, "E&xit", [this] { Exit1Click(); });
  System1 = MainMenu1->addMenu("&System");
  CodeBook1 = AddItem(System1, "Code Book", [this] { CodeBook1Click(); });
  N1 = System1->addSeparator();
  // This item runs TransferSystem1Click, the same handler as the seventh toolbar button.
  CopySystem1 = AddItem(System1, "Copy System", [this] { TransferSystem1Click(); });
  CreateSystem1 = AddItem(System1, "Create System", [this] { CreateSystem1Click(); });
  KillSystem1 = AddItem(System1, "Kill System", [this] { KillSystem1Click(); });
  RestoreSystem1 = AddItem(System1, "Restore System", [this] { RestoreSystem1Click(); });
  Connections1 = MainMenu1->addMenu("&FTP");
  Connect2 = AddItem(Connections1, "Connect", [this] { Connect1Click(); });
  Setups1 = AddItem(Connections1, "Define FTP Sites", [this] { Setups1Click(); });

  // The background panel fills the client area (632 x 405 at the designed size).
  resize(632, 405 + MainMenu1->sizeHint().height());
  Panel1 = new forms::TPanel(this);
  Panel1->setMinimumSize(632, 405);
  // A stretch of 1 gives the panel any height the window gains beyond the menu bar.
  layout->addWidget(Panel1, 1);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(2);
  Panel1->OnMouseMove = [this] { Panel1MouseMove(); };

  // A sunken toolbar strip inside the background panel, running from y 2 to y 30.
  Panel2 = new forms::TPanel(Panel1);
  Panel2->setGeometry(3, 2, 626, 28);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel2->OnMouseMove = [this] { Panel2MouseMove(); };

  // Each row names the field to fill, the standard icon, the click handler shared with a menu
  // item, and the hover handler that shows its hint.
  struct ButtonSpec {
    forms::TSpeedButton** button;
    QStyle::StandardPixmap picture;
    void (TMainPrg::*click)();
    void (TMainPrg::*hover)();
  };
  const ButtonSpec buttons[] = {
      {&SpeedButton1, QStyle::SP_DriveNetIcon, &TMainPrg::Connect1Click,
       &TMainPrg::SpeedButton1MouseMove},
      {&SpeedButton2, QStyle::SP_FileDialogDetailedView, &TMainPrg::Setups1Click,
       &TMainPrg::SpeedButton2MouseMove},
      {&SpeedButton3, QStyle::SP_FileDialogContentsView, &TMainPrg::CodeBook1Click,
       &TMainPrg::SpeedButton3MouseMove},
      {&SpeedButton4, QStyle::SP_FileDialogNewFolder, &TMainPrg::CreateSystem1Click,
       &TMainPrg::SpeedButton4MouseMove},
      {&SpeedButton5, QStyle::SP_TrashIcon, &TMainPrg::KillSystem1Click,
       &TMainPrg::SpeedButton5MouseMove},
      {&SpeedButton6, QStyle::SP_BrowserReload, &TMainPrg::RestoreSystem1Click,
       &TMainPrg::SpeedButton6MouseMove},
      {&SpeedButton7, QStyle::SP_DialogSaveButton, &TMainPrg::TransferSystem1Click,
       &TMainPrg::SpeedButton7MouseMove},
  };
  // Buttons are 25 wide at a 32 pitch, so their left edges fall at 0, 32 and so on to 192 for the
  // seventh.
  int left = 0;
  for (const auto& spec : buttons) {
    auto* button = new forms::TSpeedButton(Panel2);
    button->setGeometry(left, 1, 25, 25);
    button->setIcon(style()->standardIcon(spec.picture));
    // The member pointers are copied out so that each lambda captures them by value, because spec
    // refers into a local array that ends with the constructor.
    auto click = spec.click;
    auto hover = spec.hover;
    QObject::connect(button, &QToolButton::clicked, button,
                     Guard([this, click] { (this->*click)(); }));
    button->OnMouseMove = [this, hover] { (this->*hover)(); };
    *spec.button = button;
    left += 32;
  }

  // The single hint label sits at y 29, on the toolbar strip's lower edge, and stays hidden until
  // a button is hovered.
  Label1 = new QLabel(Panel1);
  Label1->move(8, 29);
  forms::SetGround(Label1, forms::clSilver);
  forms::SetInk(Label1, forms::clBlack);
  Label1->setFont(forms::PixelFont("MS Sans Serif", 11, /*bold=*/true));
  Label1->hide();
}

// Callers pass 8 for the first button and, for the others, the button's own left edge, from 32 to
// 192.
void TMainPrg::ShowButtonHint(int left, std::string_view text) {
  forms::ShowHint(Label1, left, text);
}

// Moving over the panel itself, and not over a button, hides the hint.
void TMainPrg::Panel1MouseMove() {
  Label1->hide();
}
void TMainPrg::Panel2MouseMove() {
  Label1->hide();
}
void TMainPrg::SpeedButton1MouseMove() {
  ShowButtonHint(8, " Connect ");
}
void TMainPrg::SpeedButton2MouseMove() {
  ShowButtonHint(32, " Define FTP Sites ");
}
void TMainPrg::SpeedButton3MouseMove() {
  ShowButtonHint(64, " Code Book ");
}
void TMainPrg::SpeedButton4MouseMove() {
  ShowButtonHint(96, " Create System ");
}
void TMainPrg::SpeedButton5MouseMove() {
  ShowButtonHint(128, " Kill System ");
}
void TMainPrg::SpeedButton6MouseMove() {
  ShowButtonHint(160, " Restore System ");
}
void TMainPrg::SpeedButton7MouseMove() {
  ShowButtonHint(192, " Copy System ");
}

// Reads at most 79 characters of the first line of the system name file. If there is no line,
// nothing is shown. If the line equals the fixed installed name, ignoring case, it warns that the
// installed control files are still in place.
void TMainPrg::FormActivate() {
  Label1->setText("");
  auto line = drive::ReadFirstLine(drive::kSysnameDat, 79);
  if (!line) return;
  if (core::EqualNoCase(*line, "Variriv98")) {
    core::MessageBox(
        "WARNING: The Installed System Control Files are currently in your computer.  For "
        "maximum security it is required to create your own System Control Files.  See the "
        "Help files regarding creating your own files and other security issues.",
        "Installed System In Place", core::MB_OK);
  }
}

// Unlike Create and Copy, this only warns, and the FTP window still opens when no system files are
// present.
void TMainPrg::Connect1Click() {
  Label1->hide();
  if (!records::IsSystemPresent()) {
    core::MessageBox(
        "There are not any System Files currently present in your system.  You will need to "
        "either Create or Restore your System Files before you transmit or receive encrypted "
        "data.",
        "No System Files", core::MB_OK);
  }
  ftp_forms::FTPCon->Show();
}

void TMainPrg::Setups1Click() {
  Label1->hide();
  ftp_forms::Define->ShowModal();
}

void TMainPrg::CodeBook1Click() {
  Label1->hide();
  system_forms::CodeBook->ShowModal();
}

// Creating over an existing system is refused, so Kill must run first.
void TMainPrg::CreateSystem1Click() {
  Label1->hide();
  if (records::IsSystemPresent()) {
    core::MessageBox(
        "A System is currently present in your system directory.  You must first Kill the "
        "system before you can Create a new one.",
        "System in Place", core::MB_OK);
    return;
  }
  system_forms::Create->ShowModal();
}

// Goes straight to KillSystemFiles with appendLogRecord set to false, and asks nothing itself.
void TMainPrg::KillSystem1Click() {
  Label1->hide();
  system::KillSystemFiles(/*appendLogRecord=*/false);
}

void TMainPrg::RestoreSystem1Click() {
  Label1->hide();
  system_forms::OpenRestoreSystem();
}

// Copying needs a system to be present, the reverse of Create's check.
void TMainPrg::TransferSystem1Click() {
  Label1->hide();
  if (!records::IsSystemPresent()) {
    core::MessageBox(
        "A System is not currently present in your system directory.  You must Create or "
        "Restore a system before you can Copy  a System.",
        "System Not in Place", core::MB_OK);
    return;
  }
  system_forms::TransSys->ShowModal();
}

void TMainPrg::About1Click() {
  Label1->hide();
  About->ShowModal();
}

// Each Links item hands LaunchSiblingProgram its program's path and the message to show when that
// file is missing.
void TMainPrg::Skarvolin331Click() {
  Label1->hide();
  LaunchSiblingProgram(drive::kQuorix50Exe,
                       "Quorix Encryption 5.0 is not installed on your computer.  Please contact "
                       "Trennic for the lastest version of Quorix Encryption and other "
                       "encryption products.",
                       "Quorix 5.0 not Installed");
}

void TMainPrg::SkarvolinEMail1Click() {
  Label1->hide();
  LaunchSiblingProgram(drive::kQuorixEmailExe,
                       "Quorix Email is not installed on your computer.  Please contact Trennic "
                       "for the lastest version of Quorix Email and other encryption products.",
                       "Quorix Email not Installed");
}

void TMainPrg::SkarvolinChat1Click() {
  LaunchSiblingProgram(drive::kQuorixChatExe,
                       "Quorix Messager is not installed on your computer.  Please contact "
                       "Trennic for the lastest version of Quorix Messager and other encryption "
                       "products.",
                       "Quorix Messager not Installed");
}

// Ends the application through Terminate instead of by closing this window.
void TMainPrg::Exit1Click() {
  Label1->hide();
  forms::Application.Terminate();
}

// CloseAfterCall runs only when the FTP window exists and StopTransferToClose returns true.
void TMainPrg::CloseDuringCall() {
  if (ftp_forms::FTPCon &&
      ftp::StopTransferToClose(ftp_forms::FTPCon->NMFTP1, ftp::kStopToCloseProgramText))
    CloseAfterCall();
}

// Checks only that the path can be opened for reading. A readable file is then started, while a
// missing or unreadable one gets the message box and nothing starts.
void LaunchSiblingProgram(std::string_view winPath, std::string_view message,
                          std::string_view caption) {
  if (!drive::CanOpenForReading(winPath)) {
    core::MessageBox(message, caption, core::MB_OK);
    return;
  }
  forms::StartProgram(winPath);
}

}  // namespace corvane::app
