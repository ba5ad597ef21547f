/*
 * Declares TCrDir, a form with only a constructor, and its global pointer.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TCrDir : public forms::TForm {
  Q_OBJECT
 public:
  TCrDir();
};

extern TCrDir* CrDir;

}  // namespace corvane
