#include "platform/qtcore/decode.h"

#include <QStringDecoder>

namespace corvane {

QString DecodeUtf8OrLatin1(std::string_view bytes, bool* latin1) {
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8.decode(view);
  const bool notUtf8 = utf8.hasError();
  if (notUtf8) text = QString::fromLatin1(view);
  if (latin1) *latin1 = notUtf8;
  return text;
}

}  // namespace corvane
