// Remote names as the server lists them: bytes in whatever encoding the server's file system
// uses. The window shows them readably but sends back exactly the bytes it was given, so that
// a name in another encoding still names its own file.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace corvane::ftp {

// What the user sees of a remote name: the name read as UTF-8 when it is valid UTF-8, else as
// Latin-1 (the older servers' usual encoding); a control character shows as U+FFFD.
QString ReadableRemoteName(std::string_view bytes);
// The same as UTF-8 text, for messages and status lines.
std::string ReadableRemoteText(std::string_view bytes);

}  // namespace corvane::ftp
