#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <string_view>

#include "platform/forms/form.h"
#include "platform/forms/widgets.h"

namespace corvane::app {

// The program's command hub: menus, the seven toolbar buttons with their hover hints, the
// key-set gates, the Links menu and the About window.
class TMainPrg : public forms::TForm {
  Q_OBJECT
 public:
  TMainPrg();

  void FormActivate() override;
  void Panel1MouseMove();
  void Panel2MouseMove();
  void SpeedButton1MouseMove();
  void SpeedButton2MouseMove();
  void SpeedButton3MouseMove();
  void SpeedButton4MouseMove();
  void SpeedButton5MouseMove();
  void SpeedButton6MouseMove();
  void SpeedButton7MouseMove();

  void Connect1Click();
  void Setups1Click();
  void CodeBook1Click();
  void CreateSystem1Click();
  void KillSystem1Click();
  void RestoreSystem1Click();
  void TransferSystem1Click();
  void About1Click();
  void Skarvolin331Click();
  void SkarvolinEMail1Click();
  void SkarvolinChat1Click();
  void Exit1Click();
  // The main window's close during a transfer of the FTP window: asks whether to stop it; Yes
  // stops it and the program ends once the transfer's handler has told what became of the file.
  void CloseDuringCall() override;

  void ShowButtonHint(int left, std::string_view text);

  QMenuBar* MainMenu1;
  QMenu* File1;
  QAction* About1;
  QMenu* Links1;
  QAction* Skarvolin331;
  QAction* SkarvolinChat1;
  QAction* SkarvolinEMail1;
  QAction* Exit1;
  QMenu* System1;
  QAction* CodeBook1;
  QAction* N1;
  QAction* CopySystem1;
  QAction* CreateSystem1;
  QAction* KillSystem1;
  QAction* RestoreSystem1;
  QMenu* Connections1;
  QAction* Connect2;
  QAction* Setups1;

  forms::TPanel* Panel1;
  forms::TPanel* Panel2;
  forms::TSpeedButton* SpeedButton1;
  forms::TSpeedButton* SpeedButton2;
  forms::TSpeedButton* SpeedButton3;
  forms::TSpeedButton* SpeedButton4;
  forms::TSpeedButton* SpeedButton5;
  forms::TSpeedButton* SpeedButton6;
  forms::TSpeedButton* SpeedButton7;
  QLabel* Label1;  // the hint label
};

extern TMainPrg* MainPrg;

// Starts a sister program by its path without waiting, or tells the user it is missing.
void LaunchSiblingProgram(std::string_view winPath, std::string_view message,
                          std::string_view caption);

}  // namespace corvane::app
