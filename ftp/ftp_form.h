/*
 * Declares TFTPCon, a forms::TForm subclass, and the global pointer FTPCon through which it is
 * reached.
 */
#pragma once

#include "platform/forms/form.h"

namespace corvane {

class TFTPCon : public forms::TForm {
  Q_OBJECT
 public:
  TFTPCon();
};

extern TFTPCon* FTPCon;

}  // namespace corvane
