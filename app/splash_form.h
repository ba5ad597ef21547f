#pragma once

#include <QLabel>

#include "platform/forms/form.h"
#include "platform/forms/widgets.h"

namespace corvane::app {

// Ticks of the splash timer since start-up; never reset.
extern int SplashTicks;

class TFTPCover : public forms::TForm {
  Q_OBJECT
 public:
  TFTPCover();
  void FormActivate() override;
  void Timer1Timer();

  forms::TPanel* Panel1;
  QLabel* Label1;
  QLabel* Label5;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  forms::TTimer* Timer1;
};

extern TFTPCover* FTPCover;

}  // namespace corvane::app
