/*
 * An FTP client over one control connection and passive data connections. Each connection is
 * opened by libcurl in connect-only mode, then driven with curl_easy_send, curl_easy_recv and
 * poll. Every public command takes Busy, so only one runs at a time, and runs its steps inside
 * Guarded. Guarded keeps the connection after a server refusal that was read whole, and drops it
 * after any other failure. Replies are cut into lines from pending_, which holds bytes received
 * past the last complete line. Waiting lets window events through about every 30 ms.
 */
#include "platform/ftp/nmftp.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/core/ui.h"
#include "platform/drive/file.h"

namespace corvane::ftp {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Windows repaint and timers tick while a call waits; a fast transfer does not spend its time
// dispatching events, so they are let through about every 30 ms.
void PumpEvents(bool force = false) {
  // One clock shared by every wait in the program. The zero time point lets the first call pump.
  static SteadyClock::time_point last{};
  auto now = SteadyClock::now();
  if (force || now - last >= std::chrono::milliseconds(30)) {
    last = now;
    ui::ProcessPendingEvents();
  }
}

// libcurl's transfer-info callback, which pumps events while a connection is being made. Returning
// 0 lets libcurl go on; a non-zero value would abort.
int ProgressCallback(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  PumpEvents();
  return 0;
}

// curl_global_init must run once before any handle is made, and it is not thread-safe. call_once
// guarantees both.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host goes into a URL: only the characters of names and addresses may pass, so that a
// site's host text cannot turn into user information, a path or another scheme.
bool IsPlainHost(std::string_view host) {
  // An empty host is refused. The ':' character is allowed for IPv6 literals, which UrlHost
  // brackets.
  if (host.empty()) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ':';
  });
}

std::string UrlHost(const std::string& host) {
  // An IPv6 address such as ::1 becomes [::1], so its colons are not read as the port separator.
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Keeps only the digits, so "(|||2121|)" gives "2121". Callers check the length before converting.
std::string Digits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

}  // namespace

// A TCP connection opened by libcurl (resolving, connecting and the SOCKS5 handshake), then
// used as a plain non-blocking socket.
class Connection {
 public:
  // Host, proxy and port are checked before any handle exists. libcurl is then given an http URL
  // only to resolve and connect, through SOCKS5 when a proxy is named. CONNECT_ONLY stops after
  // the connection, so no HTTP request is sent.
  Connection(const std::string& host, int port, const std::string& proxy, int proxyPort,
             int timeoutMs)
      : timeoutMs_(timeoutMs) {
    InitCurlOnce();
    if (!IsPlainHost(host)) throw FtpError(0, "Invalid host name \"" + host + "\"");
    if (!proxy.empty() && !IsPlainHost(proxy))
      throw FtpError(0, "Invalid proxy server name \"" + proxy + "\"");
    if (port <= 0 || port > 65535) throw FtpError(0, "Invalid port " + std::to_string(port));
    handle_ = curl_easy_init();
    if (!handle_) throw FtpError(0, "Cannot start a connection");
    // libcurl writes a readable failure message here during perform.
    std::array<char, CURL_ERROR_SIZE> error{};
    std::string url = "http://" + UrlHost(host) + ":" + std::to_string(port) + "/";
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle_, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, error.data());
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    // Progress must be switched on, or the xferinfo callback is never called.
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    if (proxy.empty()) {
      // An empty proxy also keeps proxies named by the environment away.
      curl_easy_setopt(handle_, CURLOPT_PROXY, "");
    } else {
      std::string proxyUrl = "socks5://" + UrlHost(proxy) + ":" + std::to_string(proxyPort);
      curl_easy_setopt(handle_, CURLOPT_PROXY, proxyUrl.c_str());
    }
    CURLcode rc = curl_easy_perform(handle_);
    if (rc != CURLE_OK) {
      // Uses the error buffer's text when libcurl filled it, since it is more specific than the
      // code's general message.
      std::string why = error[0] ? error.data() : curl_easy_strerror(rc);
      // A constructor that throws gets no destructor call, so the handle is freed here.
      curl_easy_cleanup(handle_);
      handle_ = nullptr;
      throw FtpError(0, "Cannot connect to " + host + ":" + std::to_string(port) + ": " + why);
    }
    curl_socket_t sock = CURL_SOCKET_BAD;
    // The socket libcurl connected, used here only to poll. libcurl still owns it and closes it in
    // cleanup.
    curl_easy_getinfo(handle_, CURLINFO_ACTIVESOCKET, &sock);
    socket_ = sock;
    // error lives only in this constructor, so libcurl must stop writing to it.
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
  }

  ~Connection() {
    if (handle_) curl_easy_cleanup(handle_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // curl_easy_send may take only part of the data. The rest is sent after waiting until the socket
  // is writable.
  void SendAll(std::string_view data) {
    while (!data.empty()) {
      size_t sent = 0;
      CURLcode rc = curl_easy_send(handle_, data.data(), data.size(), &sent);
      if (rc == CURLE_AGAIN) {
        Wait(POLLOUT);
        continue;
      }
      if (rc != CURLE_OK)
        throw FtpError(0, std::string("Connection lost: ") + curl_easy_strerror(rc));
      data.remove_prefix(sent);
      PumpEvents();
    }
  }

  // Bytes read into `out`; 0 at the end of the stream.
  size_t Receive(char* out, size_t size) {
    for (;;) {
      size_t got = 0;
      // Zero bytes with CURLE_OK means the peer closed the stream.
      CURLcode rc = curl_easy_recv(handle_, out, size, &got);
      if (rc == CURLE_AGAIN) {
        Wait(POLLIN);
        continue;
      }
      if (rc != CURLE_OK)
        throw FtpError(0, std::string("Connection lost: ") + curl_easy_strerror(rc));
      PumpEvents();
      return got;
    }
  }

  std::string LocalIP() const { return Info(CURLINFO_LOCAL_IP); }
  std::string RemoteIP() const { return Info(CURLINFO_PRIMARY_IP); }

 private:
  std::string Info(CURLINFO what) const {
    char* ip = nullptr;
    if (curl_easy_getinfo(handle_, what, &ip) != CURLE_OK || !ip) return {};
    return ip;
  }

  // Polls in 30 ms slices so events can be pumped between them. The deadline counts from the start
  // of this wait, so timeoutMs_ limits one silence, not a whole transfer.
  void Wait(short events) {
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs_);
    for (;;) {
      pollfd fd{static_cast<int>(socket_), events, 0};
      int ready = ::poll(&fd, 1, 30);
      if (ready > 0) return;  // readable, writable, closed or failed: the next call tells
      // Forced, because each empty slice has already lasted 30 ms.
      PumpEvents(true);
      if (SteadyClock::now() >= deadline) throw FtpError(0, "The server did not answer in time");
    }
  }

  CURL* handle_ = nullptr;
  curl_socket_t socket_ = CURL_SOCKET_BAD;
  int timeoutMs_;
};

// One command at a time: an event handler that calls the component while a call is running
// is refused instead of mixing two commands on the control connection.
class TNMFTP::Busy {
 public:
  // The check comes before the flag is set, so a refused nested call leaves the running call's
  // flag alone. The destructor clears the flag on every exit of the call that set it.
  explicit Busy(TNMFTP& ftp) : ftp_(ftp) {
    if (ftp_.busy_) throw FtpError(0, "The FTP connection is busy with another command");
    ftp_.busy_ = true;
  }
  ~Busy() { ftp_.busy_ = false; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  TNMFTP& ftp_;
};

TNMFTP::TNMFTP() = default;

// Only closes the connection; the destructor sends no QUIT.
TNMFTP::~TNMFTP() {
  Drop();
}

bool TNMFTP::Connected() const {
  return control_ != nullptr;
}

// Every connection, control or data, uses the proxy settings current at the time of the call.
std::unique_ptr<Connection> TNMFTP::Open(const std::string& host, int port) {
  return std::make_unique<Connection>(host, port, Proxy, ProxyPort, TimeoutMs);
}

// The pending bytes belong to the closed connection and would be misread as the next server's
// replies.
void TNMFTP::Drop() {
  control_.reset();
  pending_.clear();
}

void TNMFTP::RequireConnected() const {
  if (!control_) throw FtpError(0, "Not connected to an FTP server");
}

// Marks this failure as a reply read whole, so Guarded keeps the connection.
void TNMFTP::Fail(const Reply& reply) {
  replyFailure_ = true;
  throw FtpError(reply.code, reply.text);
}

void TNMFTP::CheckName(std::string_view name) {
  // A line break in a name would start a second command of the caller's choosing.
  if (name.find_first_of("\r\n") != std::string_view::npos)
    throw FtpError(0, "A name may not hold a line break");
}

// Returns the code and the last line of a reply, reading past and discarding a multi-line reply's
// earlier lines. For example, "230-Welcome" then "230 Done" gives {230, "230 Done"}.
TNMFTP::Reply TNMFTP::ReadReply() {
  auto readLine = [this] {
    for (;;) {
      size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      std::array<char, 4096> buffer;
      size_t got = control_->Receive(buffer.data(), buffer.size());
      // The stream ended before a complete line, so the reply can never finish.
      if (got == 0) throw FtpError(0, "The server closed the connection");
      pending_.append(buffer.data(), got);
    }
  };
  auto codeOf = [](const std::string& line) {
    // Returns -1 for a line without three leading digits. Inner lines of a multi-line reply may
    // hold any text.
    if (line.size() < 3 || !std::all_of(line.begin(), line.begin() + 3, ::isdigit)) return -1;
    return std::stoi(line.substr(0, 3));
  };
  std::string line = readLine();
  int code = codeOf(line);
  if (code < 0) throw FtpError(0, "Not an FTP reply: " + line);
  if (line.size() > 3 && line[3] == '-') {
    // A reply of several lines ends with the line that starts with its code and a blank.
    for (;;) {
      line = readLine();
      // A line with the same code followed by '-' or another character still belongs to the reply.
      if (codeOf(line) == code && (line.size() == 3 || line[3] == ' ')) break;
    }
  }
  lastReply_ = line;
  return Reply{code, line};
}

// Sends one CRLF-ended line and returns the reply, whatever its code. An empty argument sends the
// command alone, as in "PWD".
TNMFTP::Reply TNMFTP::Command(std::string_view command, std::string_view argument) {
  RequireConnected();
  CheckName(argument);
  std::string line(command);
  if (!argument.empty()) {
    line += ' ';
    line += argument;
  }
  line += "\r\n";
  control_->SendAll(line);
  return ReadReply();
}

TNMFTP::Reply TNMFTP::Expect(std::string_view command, std::string_view argument,
                             std::string_view accepted) {
  Reply reply = Command(command, argument);
  // accepted lists the allowed first digits. For example, reply 226 gives '2', which passes "2"
  // and fails "1".
  if (accepted.find(static_cast<char>('0' + reply.code / 100)) == std::string_view::npos)
    Fail(reply);
  return reply;
}

// A server's refusal is read whole and leaves the connection in step; anything else that
// ends an operation half way (a lost connection, a handler's exception during a transfer)
// leaves replies unread, so the connection is closed rather than misread later.
void TNMFTP::Guarded(const std::function<void()>& operation) {
  // Cleared first, so only a Fail inside this operation counts.
  replyFailure_ = false;
  try {
    operation();
  } catch (...) {
    if (!replyFailure_) Drop();
    throw;
  }
}

// An open connection is sent QUIT and dropped first; a failed QUIT is ignored. After the greeting,
// with any 1xx replies skipped, USER is sent. PASS follows only when the server answers 331. The
// type is resent when mode_ is non-zero.
void TNMFTP::Connect() {
  Busy busy(*this);
  if (control_) {
    try {
      Command("QUIT");
    } catch (const FtpError&) {
    }
    Drop();
  }
  if (Host.empty()) throw FtpError(0, "No host name given");
  try {
    control_ = Open(Host, Port);
    pending_.clear();
    Reply reply = ReadReply();
    while (reply.code / 100 == 1) reply = ReadReply();
    if (reply.code / 100 != 2) Fail(reply);
    reply = Command("USER", UserID);
    if (reply.code == 331) reply = Command("PASS", Password);
    if (reply.code / 100 != 2) Fail(reply);
    if (mode_ != 0) SendMode();
  } catch (...) {
    // Any failure, a refusal included, drops the connection, so none is left half logged in.
    Drop();
    throw;
  }
}

void TNMFTP::Disconnect() {
  // Inside another call (an event handler) the connection is left to that call.
  if (!control_ || busy_) return;
  Busy busy(*this);
  try {
    Command("QUIT");
  } catch (const FtpError&) {
    // Closing is all that is left to do.
  }
  Drop();
}

void TNMFTP::SendMode() {
  Expect("TYPE", mode_ == MODE_IMAGE ? "I" : "A", "2");
}

void TNMFTP::Mode(int mode) {
  // Any value other than MODE_IMAGE becomes MODE_ASCII. The value is kept even while disconnected,
  // for Connect.
  mode_ = mode == MODE_IMAGE ? MODE_IMAGE : MODE_ASCII;
  if (!control_) return;
  Busy busy(*this);
  Guarded([&] { SendMode(); });
}

std::unique_ptr<Connection> TNMFTP::OpenData() {
  // Extended passive mode first; servers that lack it are asked in the old way. The data
  // connection goes to the control connection's server whatever address a reply names.
  int port = -1;
  // A reply such as "229 Entering Extended Passive Mode (|||6446|)" gives port 6446. A 229 without
  // that form leaves port at -1 and fails below; PASV is not tried.
  Reply reply = Command("EPSV");
  if (reply.code == 229) {
    size_t open = reply.text.find("(|||");
    if (open != std::string::npos) {
      std::string digits = Digits(reply.text.substr(open));
      // More than five digits cannot be a port and are not converted, which also keeps stoi from
      // overflowing.
      if (!digits.empty() && digits.size() <= 5) port = std::stoi(digits);
    }
  } else {
    reply = Command("PASV");
    if (reply.code != 227) Fail(reply);
    std::vector<int> numbers;
    std::string number;
    size_t start = reply.text.find('(');
    // Without a '(' the reading starts after the code and its blank. For example, "227 Entering
    // Passive Mode (192,168,1,2,19,137)" yields six numbers and port 19*256+137 = 5001.
    for (size_t i = start == std::string::npos ? 4 : start + 1; i < reply.text.size(); ++i) {
      char c = reply.text[i];
      if (c >= '0' && c <= '9') {
        number += c;
      } else if (!number.empty()) {
        // A number of more than three digits becomes 999, which fails the < 256 checks. A
        // separator other than a comma ends the list.
        numbers.push_back(number.size() <= 3 ? std::stoi(number) : 999);
        number.clear();
        if (c != ',') break;
      }
    }
    if (!number.empty()) numbers.push_back(number.size() <= 3 ? std::stoi(number) : 999);
    if (numbers.size() >= 6 && numbers[4] < 256 && numbers[5] < 256)
      port = numbers[4] * 256 + numbers[5];
  }
  if (port <= 0 || port > 65535)
    throw FtpError(reply.code, "Unusable passive reply: " + reply.text);
  // Without a proxy the data connection goes to the control connection's peer address. Through a
  // proxy that address is the proxy's, so Host is used instead.
  std::string host = Proxy.empty() ? control_->RemoteIP() : Host;
  if (host.empty()) host = Host;
  return Open(host, port);
}

// The data connection is opened before LIST is sent, as passive mode needs. Each listing line,
// with its line end removed, goes to OnListItem as it arrives. The completion reply is read last.
void TNMFTP::List() {
  RequireConnected();
  Busy busy(*this);
  Guarded([&] {
    auto data = OpenData();
    // Only a 1xx reply may start the transfer; a 2xx here fails it.
    Expect("LIST", {}, "1");
    std::string partial;
    std::array<char, 65536> buffer;
    auto deliver = [this](std::string line) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (OnListItem) OnListItem(line);
    };
    for (;;) {
      size_t got = data->Receive(buffer.data(), buffer.size());
      if (got == 0) break;
      partial.append(buffer.data(), got);
      size_t begin = 0;
      for (size_t end; (end = partial.find('\n', begin)) != std::string::npos; begin = end + 1)
        deliver(partial.substr(begin, end - begin));
      // An unfinished last line is kept for the next read.
      partial.erase(0, begin);
    }
    // A final line without a line end is still delivered.
    if (!partial.empty()) deliver(partial);
    // The data connection is closed before the completion reply is read.
    data.reset();
    Reply done = ReadReply();
    if (done.code / 100 != 2) Fail(done);
  });
}

// bytesTotal_ stays 0 when the size is unknown.
void TNMFTP::StartCounts(std::int64_t total) {
  bytesSent_ = 0;
  bytesRecvd_ = 0;
  bytesTotal_ = total;
}

void TNMFTP::Upload(std::string_view localPath, std::string_view remoteName) {
  RequireConnected();
  CheckName(remoteName);
  Busy busy(*this);
  drive::File file(localPath, drive::OpenMode::Read);
  if (!file) throw FtpError(0, "Cannot open " + std::string(localPath));
  // A negative size is taken as 0.
  StartCounts(std::max<std::int64_t>(file.Size(), 0));
  Guarded([&] {
    auto data = OpenData();
    Expect("STOR", remoteName, "1");
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
      size_t got = file.Read(buffer);
      if (got == 0) break;
      data->SendAll(std::string_view(reinterpret_cast<const char*>(buffer.data()), got));
      bytesSent_ += static_cast<std::int64_t>(got);
      // Runs after each block, with bytesSent_ already counting it.
      if (OnPacketSent) OnPacketSent();
    }
    data.reset();  // the end of the data connection is the end of the file
    Reply done = ReadReply();
    if (done.code / 100 != 2) Fail(done);
  });
}

// Data is written to localPath plus ".part". The file at localPath is replaced only by the rename
// after a 2xx completion and a successful write and close.
void TNMFTP::Download(std::string_view remoteName, std::string_view localPath) {
  RequireConnected();
  CheckName(remoteName);
  Busy busy(*this);
  StartCounts(0);
  std::string partPath = std::string(localPath) + ".part";
  Guarded([&] {
    // A refused SIZE is not an error; the total is then sought in the RETR reply.
    Reply size = Command("SIZE", remoteName);
    if (size.code == 213) {
      std::string digits = Digits(size.text.substr(3));
      // Fewer than 19 digits always fit stoll's int64.
      if (!digits.empty() && digits.size() < 19) bytesTotal_ = std::stoll(digits);
    }
    auto data = OpenData();
    Reply start = Expect("RETR", remoteName, "1");
    if (bytesTotal_ == 0) {
      // "150 Opening data connection for name (2048 bytes)"
      size_t open = start.text.rfind('(');
      if (open != std::string::npos && start.text.find("bytes", open) != std::string::npos) {
        std::string digits = Digits(start.text.substr(open));
        if (!digits.empty() && digits.size() < 19) bytesTotal_ = std::stoll(digits);
      }
    }
    drive::File out(partPath, drive::OpenMode::CreateReplace);
    if (!out) throw FtpError(0, "Cannot create " + std::string(localPath));
    bool written = true;
    std::array<char, 65536> buffer;
    for (;;) {
      size_t got = data->Receive(buffer.data(), buffer.size());
      if (got == 0) break;
      // After a failed write the data is still read to the end, so the completion reply is read
      // and the connection stays in step.
      written = written && out.Write(std::string_view(buffer.data(), got));
      bytesRecvd_ += static_cast<std::int64_t>(got);
      if (OnPacketRecvd) OnPacketRecvd();
    }
    data.reset();
    Reply done = ReadReply();
    // The file is closed after the reply, and a failed close counts as a failed write.
    written = out.Close() && written;
    if (done.code / 100 != 2) {
      // A refusal removes the partial file before Fail throws.
      drive::RemoveFile(partPath);
      Fail(done);
    }
    if (!written || !drive::RenameFile(partPath, localPath)) {
      drive::RemoveFile(partPath);
      throw FtpError(0, "Cannot write " + std::string(localPath));
    }
  });
}

void TNMFTP::Delete(std::string_view remoteName) {
  RequireConnected();
  CheckName(remoteName);
  Busy busy(*this);
  Guarded([&] { Expect("DELE", remoteName, "2"); });
}

void TNMFTP::Rename(std::string_view from, std::string_view to) {
  RequireConnected();
  CheckName(from);
  CheckName(to);
  Busy busy(*this);
  Guarded([&] {
    // RNFR must get a 3xx reply, asking for the new name, before RNTO is sent.
    Expect("RNFR", from, "3");
    Expect("RNTO", to, "2");
  });
}

void TNMFTP::MakeDirectory(std::string_view name) {
  RequireConnected();
  CheckName(name);
  Busy busy(*this);
  Guarded([&] { Expect("MKD", name, "2"); });
}

void TNMFTP::RemoveDir(std::string_view name) {
  RequireConnected();
  CheckName(name);
  Busy busy(*this);
  Guarded([&] { Expect("RMD", name, "2"); });
}

void TNMFTP::ChangeDir(std::string_view name) {
  RequireConnected();
  CheckName(name);
  Busy busy(*this);
  Guarded([&] {
    // ".." is sent as CDUP rather than as CWD "..".
    if (name == "..") {
      Expect("CDUP", {}, "2");
    } else {
      Expect("CWD", name, "2");
    }
  });
}

// From a reply such as 257 "/a ""b""" is current, takes the text between the first and last quote,
// reading each doubled quote once: /a "b".
std::string TNMFTP::CurrentDir() {
  RequireConnected();
  Busy busy(*this);
  std::string folder;
  Guarded([&] {
    Reply reply = Expect("PWD", {}, "2");
    size_t open = reply.text.find('"');
    size_t close = reply.text.rfind('"');
    if (open != std::string::npos && close > open) {
      // A quote inside the name is written twice.
      for (size_t i = open + 1; i < close; ++i) {
        folder += reply.text[i];
        if (reply.text[i] == '"' && i + 1 < close && reply.text[i + 1] == '"') ++i;
      }
    }
  });
  return folder;
}

std::string TNMFTP::GetLocalIP() const {
  // Empty while disconnected.
  return control_ ? control_->LocalIP() : std::string();
}

std::string TNMFTP::GetRemoteIP() const {
  if (!control_) return {};
  // Through a proxy the peer address is the proxy's, so the host name as given is returned.
  return Proxy.empty() ? control_->RemoteIP() : Host;
}

}  // namespace corvane::ftp
