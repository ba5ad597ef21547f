#include "editor/text_codec.h"

#include "platform/qtcore/decode.h"

namespace corvane::editor_text {

Decoded Decode(std::string_view bytes) {
  Decoded out;
  bool latin1 = false;
  out.text = DecodeUtf8OrLatin1(bytes, &latin1);
  if (latin1) out.encoding = Encoding::Latin1;
  // CR LF and a lone CR become LF, in place.
  QChar* d = out.text.data();
  const qsizetype n = out.text.size();
  qsizetype kept = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = d[i];
    if (c == u'\r') {
      d[kept++] = u'\n';
      if (i + 1 < n && d[i + 1] == u'\n') ++i;
    } else {
      d[kept++] = c;
    }
  }
  out.text.truncate(kept);
  return out;
}

std::string Encode(const QString& text, Encoding encoding) {
  QString lines = text;
  lines.replace(QChar('\n'), QStringLiteral("\r\n"));
  bool latin1 = encoding == Encoding::Latin1;
  for (QChar c : lines)
    if (c.unicode() > 0xFF) latin1 = false;
  const QByteArray bytes = latin1 ? lines.toLatin1() : lines.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace corvane::editor_text
