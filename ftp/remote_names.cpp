#include "ftp/remote_names.h"

#include "platform/qtcore/decode.h"

namespace corvane {

QString ReadableRemoteName(std::string_view bytes) {
  QString shown = DecodeUtf8OrLatin1(bytes);
  // A control character (NUL, a line break, an escape) would hide or garble the rest of the
  // line it is shown on.
  for (QChar& c : shown) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) c = QChar(QChar::ReplacementCharacter);
  }
  return shown;
}

std::string ReadableRemoteText(std::string_view bytes) {
  return ReadableRemoteName(bytes).toStdString();
}

}  // namespace corvane
