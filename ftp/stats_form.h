/*
 * Declares TStats, a form with only a constructor, and its global pointer.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TStats : public forms::TForm {
  Q_OBJECT
 public:
  TStats();
};

extern TStats* Stats;

}  // namespace corvane
