/*
 * Declares TRenm, a form with only a constructor, and its global pointer.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TRenm : public forms::TForm {
  Q_OBJECT
 public:
  TRenm();
};

extern TRenm* Renm;

}  // namespace corvane
