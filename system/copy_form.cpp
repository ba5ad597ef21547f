/*
 * Defines the global Copy System window pointer, null until assigned, and its form.
 */
#include "system/copy_form.h"

namespace corvane {

TTransSys* TransSys = nullptr;

TTransSys::TTransSys() : TForm("Copy System") {}

}  // namespace corvane
