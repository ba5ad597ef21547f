/*
 * Declares TRCrDir, a form with only a constructor, and its global pointer.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TRCrDir : public forms::TForm {
  Q_OBJECT
 public:
  TRCrDir();
};

extern TRCrDir* RCrDir;

}  // namespace corvane
