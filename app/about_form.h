/*
 * Declares the About window's form class and the global pointer to its one instance.
 */
#pragma once

#include <QLabel>
#include <QPushButton>

#include "platform/forms/form.h"

namespace corvane::app {

class TAbout : public forms::TForm {
  Q_OBJECT
 public:
  TAbout();
  void FormActivate() override;
  void Button1Click();

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label9;
  QLabel* Label10;
  QPushButton* Button1;
};

// Defined as null in about_form.cpp.
extern TAbout* About;

}  // namespace corvane::app
