#include "ftp/remote_names.h"

#include "platform/qtcore/decode.h"

namespace corvane {

QString ReadableRemoteName(std::string_view bytes) {
  return ReadableName(bytes);
}

std::string ReadableRemoteText(std::string_view bytes) {
  return ReadableName(bytes).toStdString();
}

}  // namespace corvane
