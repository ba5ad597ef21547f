/*
 * Declares a bare Code Book form class and a global pointer to it.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TCodeBook : public forms::TForm {
  Q_OBJECT
 public:
  TCodeBook();
};

extern TCodeBook* CodeBook;

}  // namespace corvane
