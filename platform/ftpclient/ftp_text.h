// The small texts of the FTP component: name checks, URL path escaping and the few server
// replies whose contents the component reads. Pure functions, no connection.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::ftpclient {

// NUL, the C0 controls and DEL. Such a byte in a name would end a path early (NUL) or start a
// second command (CR, LF), so no name that holds one is sent or written.
bool HasControlCharacter(std::string_view name);

// A remote name that is to become the last part of a local path: it may not climb out of the
// target folder or hold a control character. A colon is no drive there: the name follows a
// folder and a back slash.
bool IsRefusedLocalName(std::string_view name);

// The name as it may be shown in a message: control characters become '?'.
std::string PrintableName(std::string_view name);

// One path segment of an ftp:// URL: every byte but the unreserved ones percent-escaped, so
// that the server receives exactly the bytes it listed (also bytes that are not UTF-8).
std::string EscapePathSegment(std::string_view segment);

// The reply code of a reply line ("250 Okay" or "250-first line"), -1 when it has none.
int ReplyCode(std::string_view line);

// True for the line that ends a reply: its code followed by a blank or nothing.
bool IsLastReplyLine(std::string_view line);

// "213 1048576" -> 1048576; anything else (a sign, a blank in the number, trailing text, more
// digits than a file size can have) gives nothing.
std::optional<std::int64_t> ParseSizeReply(std::string_view line);

// "150 Opening BINARY mode data connection for x (2048 bytes)" -> 2048; nothing without a
// well-formed "(N bytes)".
std::optional<std::int64_t> ParseOpeningReplySize(std::string_view line);

// The folder of a PWD reply ("257 \"/a \"\"b\"\"\" is current") with doubled quotes made
// single; nothing when the reply holds no quoted name.
std::optional<std::string> ParsePwdReply(std::string_view line);

// The program's one wording for a command given while no connection is open.
inline constexpr const char* kNotConnectedText = "You are not connected to a FTP Server.";

// What a call was doing when it failed, for the words that tell the user.
enum class CallKind { Command, Upload, Download };

// The connection broke off during a call: what that means for the file of a transfer, said in
// the program's words, with the connection library's `details` after them.
std::string ConnectionLostText(CallKind kind, std::string_view name, std::string_view details);

// What a failed call came to, as the component saw it.
struct CallFailure {
  CallKind kind = CallKind::Command;
  std::string_view name;       // the remote file of a transfer
  CURLcode result = CURLE_OK;  // the connection library's result
  int replyCode = 0;           // the server's last reply, 0 when none came
  std::string_view reply;
  std::string_view details;  // the connection library's words
};

// The connection broke off under the call: the server went away or closed it on its side.
bool IsConnectionLost(CURLcode result, int replyCode);
// The server refused or broke off a request with a reply of its own: the control connection
// is still in step and the session goes on.
bool KeepsConnection(CURLcode result, int replyCode);
// What the user is told of a failed call: what the server said, or that it went away or
// stopped answering, and for a transfer what became of the file.
std::string CallFailureText(const CallFailure& failure);

// An upload whose local file (`localPath`) could not be read to its end: the upload was cut
// off, so the server's copy under `remoteName` may hold part of the file.
std::string UploadNotReadText(std::string_view localPath, std::string_view remoteName);

// A local "file" that is a pipe, a device or a socket: reading it to its end may never end.
std::string NotAnOrdinaryFileText(std::string_view localPath);
// The user stopped a transfer (Upload or Download): what that means for its file.
std::string StoppedText(CallKind kind, std::string_view name);

// Nothing answered at the server's address, or at the proxy's when `proxy` is not empty.
std::string NoServerText(std::string_view host, std::string_view proxy, std::string_view details);

}  // namespace corvane::ftpclient
