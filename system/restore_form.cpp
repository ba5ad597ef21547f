/*
 * Defines the Restore System window and its global pointer, which starts null.
 */
#include "system/restore_form.h"

namespace corvane {

TResSys* ResSys = nullptr;

TResSys::TResSys() : TForm("Restore System") {}

}  // namespace corvane
