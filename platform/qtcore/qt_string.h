// The program's own texts (names, captions, messages) are UTF-8 in std::string; Qt's are
// QString. One conversion for all of them.
#pragma once

#include <QString>

#include <string_view>

namespace corvane::qtcore {

inline QString ToQ(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace corvane::qtcore
