// Bytes that come from outside the program (a file's contents, a name a server lists) carry no
// word on their encoding. Every place that shows such bytes reads them by one rule.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace corvane::qtcore {

// The bytes read as UTF-8 when they are valid UTF-8, else as Latin-1 (every byte one
// character), the older systems' usual encoding; nothing is dropped either way. `latin1`, when
// given, tells which of the two it was.
QString DecodeUtf8OrLatin1(std::string_view bytes, bool* latin1 = nullptr);

// A name from outside (a file system's, a server's) as the user reads it: decoded as above,
// and a control character (NUL, a line break, an escape, C1) shown as U+FFFD, as it would
// hide or garble the rest of the line it is shown on. The name's bytes stay what every
// operation uses; this is for the eye only.
QString ReadableName(std::string_view bytes);
// A path as the user reads it: each of its names read by itself, so that a Latin-1 file name
// in a UTF-8 folder shows both rightly. As UTF-8 text, for messages and captions.
std::string ReadablePath(std::string_view path);

}  // namespace corvane::qtcore
