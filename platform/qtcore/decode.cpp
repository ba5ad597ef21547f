/*
 * Reads outside bytes as UTF-8, or as Latin-1 when they are not valid UTF-8, and masks control
 * characters for display. ReadablePath splits a path at either kind of slash, reads each name by
 * itself and keeps the separators.
 */
#include "platform/qtcore/decode.h"

#include <QStringDecoder>

namespace corvane::qtcore {

QString DecodeUtf8OrLatin1(std::string_view bytes, bool* latin1) {
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // Stateless, so this single decode judges the whole text on its own.
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8.decode(view);
  const bool notUtf8 = utf8.hasError();
  if (notUtf8) text = QString::fromLatin1(view);
  if (latin1) *latin1 = notUtf8;
  return text;
}

QString ReadableName(std::string_view bytes) {
  QString shown = DecodeUtf8OrLatin1(bytes);
  for (QChar& c : shown) {
    const char16_t u = c.unicode();
    // Masks C0 controls (below 0x20), DEL (0x7F) and C1 (0x80 to 0x9F).
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) c = QChar(QChar::ReplacementCharacter);
  }
  return shown;
}

std::string ReadablePath(std::string_view path) {
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find_first_of("\\/", start);
    // npos as the length takes the rest of the path. For example, "a/b" gives "a", then "/", then
    // "b".
    out += ReadableName(path.substr(start, end == std::string_view::npos ? end : end - start))
               .toStdString();
    if (end == std::string_view::npos) return out;
    out += path[end];
    start = end + 1;
  }
}

}  // namespace corvane::qtcore
