/*
 * Checks names before they reach a local path or a command, percent-escapes URL segments, reads
 * the reply code and the three replies whose contents matter (SIZE, a 150 or 125 opening reply's
 * byte count, PWD), and words failures for the user. Every parser rests on ReplyCode: a line
 * without three digits followed by a blank, a dash or its end gives -1, and the parser then gives
 * nothing. IsConnectionLost asks KeepsConnection first, so an error reply of the server's own, 421
 * aside, never counts as a lost connection. The failure texts show a transfer's remote file name
 * only through PrintableName.
 */
#include "platform/ftpclient/ftp_text.h"

#include <algorithm>

namespace corvane::ftpclient {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsControl(char c) {
  auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

// Up to 18 digits always fit a signed 64-bit size.
std::optional<std::int64_t> Number(std::string_view digits) {
  // A sign, a blank or any other non-digit fails here; 18 nines stay below the signed 64-bit
  // maximum, so the loop below cannot overflow, and a 19th digit is refused even where the value
  // would fit.
  if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), IsDigit))
    return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

bool HasControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), IsControl);
}

bool IsRefusedLocalName(std::string_view name) {
  if (name.empty() || HasControlCharacter(name)) return true;
  // Both slash kinds are refused, so the name stays one segment; the search for ".." also refuses
  // names such as "a..b", not only a whole ".." segment.
  if (name.find_first_of("\\/") != std::string_view::npos) return true;
  // A colon is an ordinary byte: "a:b.txt" placed in a folder is a file name, not a drive.
  return name.find("..") != std::string_view::npos;
}

std::string PrintableName(std::string_view name) {
  std::string out(name);
  std::replace_if(out.begin(), out.end(), IsControl, '?');
  return out;
}

std::string EscapePathSegment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(segment.size() * 3);
  for (char c : segment) {
    auto u = static_cast<unsigned char>(c);
    // Only the unreserved bytes pass: a blank becomes %20, a slash %2F, and byte 0xE9 gives
    // kHex[14] and kHex[9], that is %E9.
    bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || IsDigit(c) || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

int ReplyCode(std::string_view line) {
  if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return -1;
  // The fourth character must be a blank or a dash, so "2500 bytes" has no code, while a bare
  // "250" has one.
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return -1;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool IsLastReplyLine(std::string_view line) {
  return ReplyCode(line) >= 0 && (line.size() == 3 || line[3] == ' ');
}

std::optional<std::int64_t> ParseSizeReply(std::string_view line) {
  // The blank after the code and at least one more character are required; Number then refuses
  // anything after the digits, so "213 12 kB" gives nothing.
  if (ReplyCode(line) != 213 || line.size() < 5 || line[3] != ' ') return std::nullopt;
  return Number(line.substr(4));
}

std::optional<std::int64_t> ParseOpeningReplySize(std::string_view line) {
  int code = ReplyCode(line);
  if (code != 150 && code != 125) return std::nullopt;
  // The last '(' is taken, so "for a(1) (2048 bytes)" still gives 2048; text may follow the ')'.
  size_t open = line.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view inside = line.substr(open + 1);
  size_t blank = inside.find(' ');
  if (blank == std::string_view::npos || inside.substr(blank, 7) != " bytes)") return std::nullopt;
  return Number(inside.substr(0, blank));
}

std::optional<std::string> ParsePwdReply(std::string_view line) {
  size_t open = line.find('"');
  if (ReplyCode(line) != 257 || open == std::string_view::npos) return std::nullopt;
  std::string folder;
  for (size_t i = open + 1; i < line.size(); ++i) {
    if (line[i] != '"') {
      folder += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '"') {
      folder += '"';
      ++i;
    } else {
      return folder;
    }
  }
  // An opening quote with no closing one gives no folder rather than part of one.
  return std::nullopt;  // no closing quote
}

namespace {

std::string WithDetails(std::string words, std::string_view details) {
  if (!details.empty()) words += "  Details: " + std::string(details);
  return words;
}

// What a transfer that failed half way leaves: a download never replaces the local file; an
// upload may have left part of the file on the server.
std::string FileFate(CallKind kind) {
  // A command had no file at stake, so its fate adds nothing.
  switch (kind) {
    case CallKind::Upload:
      return "  The server may hold part of the file.";
    case CallKind::Download:
      return "  The file was not replaced.";
    case CallKind::Command:
      break;
  }
  return {};
}

std::string DuringTransfer(CallKind kind, std::string_view name) {
  if (kind == CallKind::Command) return ".";
  return " during the transfer of " + PrintableName(name) + "." + FileFate(kind);
}

constexpr const char* kNoLongerConnected = "  You are no longer connected.";

}  // namespace

std::string ConnectionLostText(CallKind kind, std::string_view name, std::string_view details) {
  return WithDetails(
      "The server closed the connection" + DuringTransfer(kind, name) + kNoLongerConnected,
      details);
}

bool IsConnectionLost(CURLcode result, int replyCode) {
  // A partial file ended by a 426 reply keeps the connection; the same result with no reply (code
  // 0) counts as lost.
  if (KeepsConnection(result, replyCode)) return false;
  switch (result) {
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return true;
    default:
      return replyCode == 421;
  }
}

bool KeepsConnection(CURLcode result, int replyCode) {
  // Below 400 the server refused nothing, and 421 is the server closing, so neither keeps the
  // connection whatever libcurl's result.
  if (replyCode < 400 || replyCode == 421) return false;
  switch (result) {
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_FTP_COULDNT_SET_TYPE:
    // A transfer the server ended with an error reply of its own (426, 451, ...): it said
    // its last word on the transfer and goes on taking commands.
    case CURLE_PARTIAL_FILE:
      return true;
    default:
      return false;
  }
}

std::string CallFailureText(const CallFailure& f) {
  const bool transfer = f.kind != CallKind::Command;
  // Only a transfer broken off by the server's own reply gets this wording; a period is added when
  // the reply lacks one.
  if (f.result == CURLE_PARTIAL_FILE && KeepsConnection(f.result, f.replyCode) && transfer)
    return "The server broke off the transfer of " + PrintableName(f.name) + ": " +
           std::string(f.reply) + (f.reply.ends_with('.') ? "" : ".") + FileFate(f.kind);
  // From 400 on, the server's reply is shown; otherwise libcurl's words.
  const std::string_view said = f.replyCode >= 400 ? f.reply : f.details;
  if (IsConnectionLost(f.result, f.replyCode)) return ConnectionLostText(f.kind, f.name, said);
  // A timed-out command falls through to the plain words below.
  if (transfer && f.result == CURLE_OPERATION_TIMEDOUT)
    return WithDetails(
        "The server stopped answering" + DuringTransfer(f.kind, f.name) + kNoLongerConnected,
        f.details);
  return std::string(said);
}

std::string UploadNotReadText(std::string_view localPath, std::string_view remoteName) {
  return "The file " + std::string(localPath) + " could not be read" +
         DuringTransfer(CallKind::Upload, remoteName) + kNoLongerConnected;
}

std::string NotAnOrdinaryFileText(std::string_view localPath) {
  return "The file " + std::string(localPath) +
         " is a pipe or a device, not an ordinary file, and cannot be sent.";
}

std::string StoppedText(CallKind kind, std::string_view name) {
  return "The transfer of " + PrintableName(name) + " was stopped." + FileFate(kind) +
         kNoLongerConnected;
}

std::string NoServerText(std::string_view host, std::string_view proxy, std::string_view details) {
  // With a proxy set, only the proxy is named, never the host.
  if (!proxy.empty())
    return WithDetails("No proxy server answers at " + std::string(proxy) + ".", details);
  return WithDetails("No FTP server answers at " + std::string(host) + ".", details);
}

}  // namespace corvane::ftpclient
