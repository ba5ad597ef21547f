// The FTP client of the FTP window: one control connection from Connect to Disconnect,
// passive data connections, an optional SOCKS5 proxy. Every call blocks until its command
// is done; while it waits, timers tick and windows repaint (user input is held off), so
// listing lines and packet events reach their handlers during the call. A failure throws
// FtpError carrying the server's reply (or what went wrong on the way to the server).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::ftp {

class FtpError : public std::runtime_error {
 public:
  // `code` is the server's reply code, 0 when the failure was not a reply.
  FtpError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// Transfer modes for Mode().
inline constexpr int MODE_ASCII = 1;
inline constexpr int MODE_IMAGE = 2;

class Connection;  // a TCP connection opened through libcurl (directly or via the proxy)

class TNMFTP {
 public:
  TNMFTP();
  ~TNMFTP();
  TNMFTP(const TNMFTP&) = delete;
  TNMFTP& operator=(const TNMFTP&) = delete;

  // Set before Connect.
  std::string Host;
  int Port = 21;
  std::string UserID;
  std::string Password;
  // SOCKS5 proxy; an empty Proxy connects directly.
  std::string Proxy;
  int ProxyPort = 0;
  // How long one command may wait for the server, in milliseconds.
  int TimeoutMs = 60000;

  // Events, run on the caller's thread during List, Upload and Download.
  std::function<void(const std::string& line)> OnListItem;
  std::function<void()> OnPacketSent;
  std::function<void()> OnPacketRecvd;

  // Opens the control connection and logs in. A connection already open is closed first.
  void Connect();
  // Says goodbye and closes the connection; never fails, does nothing when not connected.
  void Disconnect();
  bool Connected() const;

  // Lists the current remote folder: OnListItem once per line, without its line end.
  void List();
  // MODE_IMAGE (2) for binary transfers, MODE_ASCII (1) for text.
  void Mode(int mode);
  // Stores a local file (a Windows path) under `remoteName` in the current remote folder.
  void Upload(std::string_view localPath, std::string_view remoteName);
  // Fetches a remote file into a local file (a Windows path), replacing it when the whole
  // file has arrived; a failed download leaves an existing local file as it was.
  void Download(std::string_view remoteName, std::string_view localPath);
  void Delete(std::string_view remoteName);
  void Rename(std::string_view from, std::string_view to);
  void MakeDirectory(std::string_view name);
  void RemoveDir(std::string_view name);
  // Relative to the current remote folder; ".." is its parent.
  void ChangeDir(std::string_view name);
  // The remote folder as the server names it (PWD).
  std::string CurrentDir();

  // Addresses of the control connection ("" when not connected). With a proxy, the remote
  // address is the server's as named in Host.
  std::string GetLocalIP() const;
  std::string GetRemoteIP() const;

  // Bytes moved by the running (or last) transfer and its total size (0 when unknown).
  std::int64_t GetBytesSent() const { return bytesSent_; }
  std::int64_t GetBytesRcvd() const { return bytesRecvd_; }
  std::int64_t GetBytesTotal() const { return bytesTotal_; }

  // The last reply line of the server.
  const std::string& LastReply() const { return lastReply_; }

 private:
  struct Reply {
    int code = 0;
    std::string text;  // the last line, code included
  };
  class Busy;

  std::unique_ptr<Connection> Open(const std::string& host, int port);
  void RequireConnected() const;
  Reply ReadReply();
  Reply Command(std::string_view command, std::string_view argument = {});
  // Sends a command and throws unless the reply's first digit is one of `accepted`.
  Reply Expect(std::string_view command, std::string_view argument, std::string_view accepted);
  std::unique_ptr<Connection> OpenData();
  void SendMode();
  void StartCounts(std::int64_t total);
  void Guarded(const std::function<void()>& operation);
  [[noreturn]] void Fail(const Reply& reply);
  void Drop();
  static void CheckName(std::string_view name);

  std::unique_ptr<Connection> control_;
  std::string pending_;  // received control bytes not yet taken as reply lines
  std::string lastReply_;
  int mode_ = 0;  // 0 until Mode is called: the server's default
  bool busy_ = false;
  bool replyFailure_ = false;
  std::int64_t bytesSent_ = 0;
  std::int64_t bytesRecvd_ = 0;
  std::int64_t bytesTotal_ = 0;
};

}  // namespace corvane::ftp
