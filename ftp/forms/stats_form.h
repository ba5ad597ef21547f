// The statistics viewer: shows the directory statistics report that Dir Stats hands over in
// stats.dat, in a fixed-pitch font so that its columns line up.
#pragma once

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/forms/form.h"

namespace corvane::ftp_forms {

class TStats : public forms::TForm {
  Q_OBJECT
 public:
  TStats();

  // Every activation shows the report afresh.
  void FormActivate() override;
  void Button1Click();  // Exit

  QFrame* Panel1;
  // The report; it may be typed into, but nothing is saved.
  QPlainTextEdit* Memo1;
  QPushButton* Button1;
};

extern TStats* Stats;

}  // namespace corvane::ftp_forms
