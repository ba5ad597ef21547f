// The licence agreement: the user accepts or declines it, and the answer is written to the
// answer file on drive C for the title window to read.
#pragma once

#include <QListWidget>
#include <QPushButton>

#include <string>
#include <string_view>

#include "platform/forms/form.h"

namespace corvane::installer_forms {

// "OK", "Nope", or empty while no answer has been given.
extern std::string AgreementAnswer;

class TLicAgree : public forms::TForm {
  Q_OBJECT

 public:
  TLicAgree();
  void FormCreate() override;

  void Command1Click();  // I Agree
  void Command2Click();  // I Do Not Agree

  QListWidget* List1 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;

 private:
  void Answer(std::string_view answer);
};

extern TLicAgree* LicAgree;

// The agreement as the window lists it, a line an entry.
extern const char* const kAgreementLines[39];

}  // namespace corvane::installer_forms
