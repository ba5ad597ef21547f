/*
 * Defines the global CrDir pointer, starting null, and builds the form with its caption.
 */
#include "ftp/local_dir_form.h"

namespace corvane {

TCrDir* CrDir = nullptr;

TCrDir::TCrDir() : TForm("Create Directory") {}

}  // namespace corvane
