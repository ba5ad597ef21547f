// Bytes that come from outside the program (a file's contents, a name a server lists) carry no
// word on their encoding. Every place that shows such bytes reads them by one rule.
#pragma once

#include <QString>

#include <string_view>

namespace corvane {

// The bytes read as UTF-8 when they are valid UTF-8, else as Latin-1 (every byte one
// character), the older systems' usual encoding; nothing is dropped either way. `latin1`, when
// given, tells which of the two it was.
QString DecodeUtf8OrLatin1(std::string_view bytes, bool* latin1 = nullptr);

}  // namespace corvane
