/*
 * Declares a titled form class with only a constructor, plus its global pointer.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TCrypt : public forms::TForm {
  Q_OBJECT
 public:
  TCrypt();
};

extern TCrypt* Crypt;

}  // namespace corvane
