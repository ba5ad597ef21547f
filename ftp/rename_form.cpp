/*
 * Defines the global Renm pointer, starting null, and builds the form with its caption.
 */
#include "ftp/rename_form.h"

namespace corvane {

TRenm* Renm = nullptr;

TRenm::TRenm() : TForm("Rename") {}

}  // namespace corvane
