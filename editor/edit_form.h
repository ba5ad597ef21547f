/*
 * Declares a titled form class with only a constructor, plus its global pointer.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TEditFile : public forms::TForm {
  Q_OBJECT
 public:
  TEditFile();
};

extern TEditFile* EditFile;

}  // namespace corvane
