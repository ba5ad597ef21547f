/*
 * Holds the global EditFile pointer, null until set, and titles TEditFile.
 */
#include "editor/edit_form.h"

namespace corvane {

TEditFile* EditFile = nullptr;

TEditFile::TEditFile() : TForm("Edit File") {}

}  // namespace corvane
