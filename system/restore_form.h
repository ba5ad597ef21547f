/*
 * Declares the Restore System window class and a global pointer to it.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TResSys : public forms::TForm {
  Q_OBJECT
 public:
  TResSys();
};

extern TResSys* ResSys;

}  // namespace corvane
