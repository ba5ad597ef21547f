/*
 * Defines the global Create System window pointer, null until assigned, and its form.
 */
#include "system/create_form.h"

namespace corvane {

TCreate* Create = nullptr;

TCreate::TCreate() : TForm("Create System") {}

}  // namespace corvane
