// The bytes of an edited file and the text the editor shows. A file is shown as UTF-8 when it
// is valid UTF-8 and as Latin-1 otherwise, and written back the same way, so that a save
// changes nothing the user did not change but the line ends: every file the editor writes
// ends its lines with CR LF. Every byte is kept, NUL bytes included, and so are a UTF-8
// byte-order mark and the characters the text control would take for its own.
#pragma once

#include <QString>

#include <array>
#include <string>
#include <string_view>

namespace corvane::editor {

enum class Encoding { Utf8, Latin1 };

// How a file's bytes stand, beyond its text, for Save to write them alike.
struct FileForm {
  Encoding encoding = Encoding::Utf8;
  bool byteOrderMark = false;  // a UTF-8 file that starts with one; it is not in the text
  // The editor's text control cannot hold some characters as they are: it takes a paragraph
  // separator (U+2029) for a line end and U+FDD0, U+FDD1 for marks of its own. In the text a
  // character that the file does not hold (another of Unicode's noncharacters, kept for such
  // use) stands for each; 0 where the file holds every candidate.
  std::array<char16_t, 3> standIns{};
};

struct Decoded {
  QString text;  // lines separated by '\n' alone
  FileForm form;
};

// CR LF, a lone LF and a lone CR each end a line.
Decoded Decode(std::string_view bytes);

// Lines ended by CR LF. Latin-1 is kept while every character fits it; a character beyond it
// (typed by the user) makes the whole file UTF-8, so that nothing is lost.
std::string Encode(const QString& text, const FileForm& form);

}  // namespace corvane::editor
