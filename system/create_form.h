/*
 * Declares a bare Create System form class and a global pointer to it.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TCreate : public forms::TForm {
  Q_OBJECT
 public:
  TCreate();
};

extern TCreate* Create;

}  // namespace corvane
