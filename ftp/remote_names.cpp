#include "ftp/remote_names.h"

#include <QStringDecoder>

namespace corvane {

QString ReadableRemoteName(std::string_view bytes) {
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString shown = utf8.decode(view);
  if (utf8.hasError()) shown = QString::fromLatin1(view);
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
