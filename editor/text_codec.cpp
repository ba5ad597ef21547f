#include "editor/text_codec.h"

#include "editor/utf8.h"

namespace corvane::editor_text {

Decoded Decode(std::string_view bytes) {
  Decoded out;
  out.encoding = utf8::IsValid(bytes) ? Encoding::Utf8 : Encoding::Latin1;
  const auto size = static_cast<qsizetype>(bytes.size());
  out.text = out.encoding == Encoding::Utf8 ? QString::fromUtf8(bytes.data(), size)
                                            : QString::fromLatin1(bytes.data(), size);
  out.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.text.replace(QChar('\r'), QChar('\n'));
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
