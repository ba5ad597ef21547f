// The bytes of an edited file and the text the editor shows. A file is shown as UTF-8 when it
// is valid UTF-8 and as Latin-1 otherwise, and written back the same way, so that a save
// changes nothing the user did not change but the line ends: every file the editor writes
// ends its lines with CR LF. Every byte is kept, NUL bytes included.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace corvane::editor_text {

enum class Encoding { Utf8, Latin1 };

struct Decoded {
  QString text;  // lines separated by '\n' alone
  Encoding encoding = Encoding::Utf8;
};

// CR LF, a lone LF and a lone CR each end a line.
Decoded Decode(std::string_view bytes);

// Lines ended by CR LF. Latin-1 is kept while every character fits it; a character beyond it
// (typed by the user) makes the whole file UTF-8, so that nothing is lost.
std::string Encode(const QString& text, Encoding encoding);

}  // namespace corvane::editor_text
