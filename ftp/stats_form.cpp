/*
 * Defines the global Stats pointer, starting null, and builds the form with its caption.
 */
#include "ftp/stats_form.h"

namespace corvane {

TStats* Stats = nullptr;

TStats::TStats() : TForm("Current Directory Stats") {}

}  // namespace corvane
