#include "editor/text_codec.h"

#include "platform/qtcore/decode.h"

namespace corvane::editor {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;
// What the text control cannot hold, in the order of FileForm::standIns.
constexpr std::array<char16_t, 3> kUnheld = {0x2029, 0xFDD0, 0xFDD1};
// Unicode's noncharacters U+FDD2 to U+FDEF: never exchanged in text, free for a program's
// own use inside its text (the control itself takes the first two).
constexpr char16_t kFirstStandIn = 0xFDD2;
constexpr char16_t kLastStandIn = 0xFDEF;

// Puts stand-ins in place of the characters the control cannot hold.
void PutStandIns(QString& text, std::array<char16_t, 3>& standIns) {
  char16_t next = kFirstStandIn;
  for (std::size_t i = 0; i < kUnheld.size(); ++i) {
    if (!text.contains(QChar(kUnheld[i]))) continue;
    while (next <= kLastStandIn && text.contains(QChar(next))) ++next;
    if (next > kLastStandIn) return;
    standIns[i] = next++;
    text.replace(QChar(kUnheld[i]), QChar(standIns[i]));
  }
}

}  // namespace

Decoded Decode(std::string_view bytes) {
  Decoded out;
  bool latin1 = false;
  // The decoder takes a leading byte-order mark out of the text (a second one stays a
  // character); the file keeps it as its mark.
  out.text = qtcore::DecodeUtf8OrLatin1(bytes, &latin1);
  if (latin1)
    out.form.encoding = Encoding::Latin1;
  else
    out.form.byteOrderMark = bytes.starts_with("\xEF\xBB\xBF");
  PutStandIns(out.text, out.form.standIns);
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

std::string Encode(const QString& text, const FileForm& form) {
  QString lines = text;
  lines.replace(QChar('\n'), QStringLiteral("\r\n"));
  for (std::size_t i = 0; i < kUnheld.size(); ++i)
    if (form.standIns[i] != 0) lines.replace(QChar(form.standIns[i]), QChar(kUnheld[i]));
  bool latin1 = form.encoding == Encoding::Latin1;
  for (QChar c : lines)
    if (c.unicode() > 0xFF) latin1 = false;
  if (!latin1 && form.byteOrderMark) lines.prepend(QChar(kByteOrderMark));
  const QByteArray bytes = latin1 ? lines.toLatin1() : lines.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace corvane::editor
