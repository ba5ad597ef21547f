/*
 * Defines the global RCrDir pointer, starting null, and builds the form with its caption.
 */
#include "ftp/remote_dir_form.h"

namespace corvane {

TRCrDir* RCrDir = nullptr;

TRCrDir::TRCrDir() : TForm("Create Directory on Remote") {}

}  // namespace corvane
