/*
 * Both calls pass the raw name bytes to qtcore::ReadableName, and the text form converts that
 * result to a std::string.
 */
#include "ftp/remote_names.h"

#include "platform/qtcore/decode.h"

namespace corvane::ftp {

QString ReadableRemoteName(std::string_view bytes) {
  return qtcore::ReadableName(bytes);
}

std::string ReadableRemoteText(std::string_view bytes) {
  return qtcore::ReadableName(bytes).toStdString();
}

}  // namespace corvane::ftp
