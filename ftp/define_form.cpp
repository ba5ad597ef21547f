/*
 * Defines the shared Define pointer, null until assigned, and TDefine's constructor, which titles
 * its form.
 */
#include "ftp/define_form.h"

namespace corvane {

TDefine* Define = nullptr;

TDefine::TDefine() : TForm("Define FTP Sites") {}

}  // namespace corvane
