/*
 * Builds the "Errors Detected" text: a fixed preamble, then one line per rejected byte in the
 * given order, with its count. Only '_', '`' and 127 are shown as themselves; every other byte
 * shows as ".". A tab has its own label, and the labels are padded to the same width.
 */
#include "cipher/errors_report.h"

namespace corvane::cipher {

std::string ErrorsDetectedText(const std::vector<RejectedCharacter>& errors) {
  std::string text =
      "Errors were detected.  Be sure to check the file for "
      "characters not supported in Text mode.  Those characters "
      "in error will not be decrypted and will be missing from the "
      "decrypted file. The Errors found were:\n";
  for (const auto& e : errors) {
    std::string shown = ".";
    std::string kind = "Invalid Character   ";
    if (e.byte == '\t') {
      kind = "Tab Key Invalid     ";
    } else if (e.byte == '_' || e.byte == '`' || e.byte == 127) {
      shown = std::string(1, static_cast<char>(e.byte));
      kind = "Not in Character Set";
    }
    text += shown + " " + "# errors " + std::to_string(e.count) + " / " + kind + "\n";
  }
  return text;
}

}  // namespace corvane::cipher
