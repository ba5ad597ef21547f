/*
 * Declares a bare Copy System form class and a global pointer to it.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TTransSys : public forms::TForm {
  Q_OBJECT
 public:
  TTransSys();
};

extern TTransSys* TransSys;

}  // namespace corvane
