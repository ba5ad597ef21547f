/*
 * Holds the global Crypt pointer, null until set, and titles TCrypt.
 */
#include "editor/crypt_form.h"

namespace corvane {

TCrypt* Crypt = nullptr;

TCrypt::TCrypt() : TForm("Encrypt Text Message") {}

}  // namespace corvane
