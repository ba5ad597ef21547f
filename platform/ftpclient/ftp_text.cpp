#include "platform/ftpclient/ftp_text.h"

#include <algorithm>

namespace corvane::ftp {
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
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return -1;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool IsLastReplyLine(std::string_view line) {
  return ReplyCode(line) >= 0 && (line.size() == 3 || line[3] == ' ');
}

std::optional<std::int64_t> ParseSizeReply(std::string_view line) {
  if (ReplyCode(line) != 213 || line.size() < 5 || line[3] != ' ') return std::nullopt;
  return Number(line.substr(4));
}

std::optional<std::int64_t> ParseOpeningReplySize(std::string_view line) {
  int code = ReplyCode(line);
  if (code != 150 && code != 125) return std::nullopt;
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
  return std::nullopt;  // no closing quote
}

namespace {

std::string WithDetails(std::string words, std::string_view details) {
  if (!details.empty()) words += "  Details: " + std::string(details);
  return words;
}

}  // namespace

std::string ConnectionLostText(CallKind kind, std::string_view name, std::string_view details) {
  std::string words = "The server closed the connection";
  switch (kind) {
    case CallKind::Upload:
      words += " during the transfer of " + PrintableName(name) +
               ".  The server may hold part of the file.";
      break;
    case CallKind::Download:
      words += " during the transfer of " + PrintableName(name) + ".  The file was not replaced.";
      break;
    case CallKind::Command:
      words += ".";
      break;
  }
  return WithDetails(words + "  You are no longer connected.", details);
}

std::string NoServerText(std::string_view host, std::string_view proxy, std::string_view details) {
  if (!proxy.empty())
    return WithDetails("No proxy server answers at " + std::string(proxy) + ".", details);
  return WithDetails("No FTP server answers at " + std::string(host) + ".", details);
}

}  // namespace corvane::ftp
