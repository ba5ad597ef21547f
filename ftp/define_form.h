/*
 * Declares TDefine, a Qt form built on forms::TForm, and the shared Define pointer to one.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TDefine : public forms::TForm {
  Q_OBJECT
 public:
  TDefine();
};

extern TDefine* Define;

}  // namespace corvane
