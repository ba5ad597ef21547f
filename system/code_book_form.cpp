/*
 * Defines the global Code Book window pointer, null until assigned, and its form.
 */
#include "system/code_book_form.h"

namespace corvane {

TCodeBook* CodeBook = nullptr;

TCodeBook::TCodeBook() : TForm("Code Book") {}

}  // namespace corvane
