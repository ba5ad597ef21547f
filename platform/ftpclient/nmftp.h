// The FTP client of the FTP window, on libcurl's FTP engine: one session (one control
// connection) from Connect to Disconnect, passive data connections, an optional SOCKS5 proxy.
// Every call blocks until its command is done; while it waits, timers tick and windows
// repaint (user input is dropped), so listing lines and packet events reach their handlers
// during the call. A failure throws FtpError carrying the server's reply (or what went wrong
// on the way to the server).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftpclient/ftp_text.h"

namespace corvane::drive {
class File;
}

namespace corvane::ftpclient {

class FtpError : public std::runtime_error {
 public:
  // `code` is the server's reply code, 0 when the failure was not a reply.
  FtpError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// Thrown by an upload's source when its local file cannot be read to its end (the disk
// failed, or the file shrank while it was sent): the upload is cut off rather than ended as
// if the file were whole, and the user is told which file it was and that the server's copy
// may now hold part of it.
class UploadReadError : public std::runtime_error {
 public:
  explicit UploadReadError(const std::string& localPath)
      : std::runtime_error("Cannot read " + localPath), localPath_(localPath) {}
  const std::string& LocalPath() const { return localPath_; }

 private:
  std::string localPath_;
};

// A transfer ended by Stop: the user asked for it, nothing failed.
class TransferStopped : public FtpError {
 public:
  using FtpError::FtpError;
};

// Transfer modes for Mode().
inline constexpr int MODE_ASCII = 1;
inline constexpr int MODE_IMAGE = 2;

class CurlSession;
struct Request;

// A tap on a download: sees the bytes as they arrive and may take over the writing of its
// file (with a decryption made of them, say).
class DownloadTap {
 public:
  virtual ~DownloadTap() = default;
  // Each piece of the file as it arrives, before it is written; runs on the component's own
  // thread (so it shows no windows), and may throw to end the download. False: the component
  // writes the piece. True: the tap writes the file from here on, from its first byte (what
  // the component wrote before is the tap's to overwrite or cut), and says true for every
  // later piece; the component writes nothing more of it.
  virtual bool Take(const char* data, std::size_t size, drive::File& file) = 0;
  // After the last piece, when the tap writes the file: waits (the windows painted, user input
  // dropped) until the file is written whole. False when the tap's file could not be made:
  // the target is then left as it was and no file behind, and the download ends without an
  // error (the tap's owner tells the user).
  virtual bool Written() = 0;
  // The download ends without its file: the tap stops writing into it at once.
  virtual void Abandon() = 0;
};

// Gives an upload its bytes: fills the buffer and returns how many it holds, 0 at the end
// (the end of the whole file: a source that cannot give the rest throws UploadReadError).
// Called on the component's own thread.
using UploadSource = std::function<std::size_t(char* buffer, std::size_t capacity)>;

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
  // How long connecting and each whole reply of the server may take, in milliseconds (replies
  // are timed in whole seconds, rounded up).
  int TimeoutMs = 60000;
  // A transfer that moves fewer than LowSpeedLimit bytes a second over LowSpeedSeconds
  // seconds is ended as stalled.
  int LowSpeedLimit = 64;
  int LowSpeedSeconds = 30;

  // Events, run on the caller's thread during List, Upload and Download; the component moves
  // the bytes on a thread of its own meanwhile, so packet events come as often as the caller
  // takes them, each with the counts as they then stand.
  std::function<void(std::string_view line)> OnListItem;
  std::function<void()> OnPacketSent;
  std::function<void()> OnPacketRecvd;
  // The open connection broke off during a call (the server went away or closed it, a transfer
  // was cut off half way); raised before the call's error, not by Disconnect or Connect.
  std::function<void()> OnConnectionLost;

  // Opens the control connection and logs in. A connection already open is closed first.
  void Connect();
  // Says goodbye and closes the connection; never fails, does nothing when not connected.
  void Disconnect();
  // False after Disconnect, and after a call that lost the connection (the server closed it
  // or said 421, a timeout, a transfer cut off half way): the next call says so.
  bool Connected() const;

  // Lists the current remote folder: OnListItem once per line, without its line end (the
  // line is valid during the call).
  void List();
  // MODE_IMAGE (2, the default) for binary transfers, MODE_ASCII (1) for text; the mode is
  // sent with each later transfer.
  void Mode(int mode);
  // Names holding a control character are refused before anything is sent; names that
  // become a local path (Download) are refused also when they hold a slash, a back slash, two
  // dots in a row or a colon. The bytes of a name are sent as given.
  // Stores a local file (a Windows path) under `remoteName` in the current remote folder. A
  // file whose size the system gives as 0 is read to its end all the same; a pipe or a device
  // is refused.
  void Upload(std::string_view localPath, std::string_view remoteName);
  // Stores the bytes `source` gives, `size` of them (the total of the progress events), or
  // as many as it gives when `size` is -1.
  void Upload(const UploadSource& source, std::int64_t size, std::string_view remoteName);
  // Fetches a remote file into a local file (a Windows path), replacing it only when the whole
  // file has arrived, and as many bytes as the server announced; a failed download leaves an
  // existing local file as it was and no other file behind.
  void Download(std::string_view remoteName, std::string_view localPath);
  // The same, each piece given to `tap` (none when null) as it arrives, which may write the
  // file in the component's place.
  void Download(std::string_view remoteName, std::string_view localPath, DownloadTap* tap);
  void Delete(std::string_view remoteName);
  void Rename(std::string_view from, std::string_view to);
  void MakeDirectory(std::string_view name);
  void RemoveDir(std::string_view name);
  // Relative to the current remote folder; ".." is its parent. The server is asked whether
  // the new folder exists before it becomes the current one.
  void ChangeDir(std::string_view name);
  // The remote folder as the server names it (PWD).
  std::string CurrentDir();

  // An Upload or Download runs (its events included) and has not been told to stop.
  bool Transferring() const { return transferring_ && !stopRequested_; }
  // From an event during an Upload or Download (a window's close request): the transfer ends
  // as a lost connection ends it (a download replaces nothing and leaves nothing behind; the
  // connection is closed, OnConnectionLost told), and the call throws TransferStopped saying
  // what became of the file. Does nothing when no transfer runs.
  void Stop();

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
  class Busy;
  class TransferRuns;
  // The remote folder, kept here: segments below the login folder, or below the root when
  // `absolute`.
  struct Folder {
    bool absolute = false;
    std::vector<std::string> segments;
  };

  void RequireConnected() const;
  std::string FolderUrl(const Folder& folder) const;
  // Runs one request; a failure throws, closing the session unless the server merely refused.
  // `kind` and `name` say what the request moves, for the words of a lost connection.
  void Run(Request& request, CallKind kind = CallKind::Command, std::string_view name = {});
  // Sends `commands` in the current folder, each reply line to `onReply`.
  void Command(std::vector<std::string> commands,
               const std::function<void(const std::string&)>& onReply = {});
  void StartCounts(std::int64_t total);
  void Drop();
  // After Stop: drops the session and throws TransferStopped for the file `name`.
  void ThrowIfStopped(CallKind kind, std::string_view name);
  // Drops a session that broke off and tells OnConnectionLost when one was open.
  void Lose();

  std::unique_ptr<CurlSession> session_;
  Folder folder_;
  std::string localIP_;
  std::string remoteIP_;
  std::string lastReply_;
  int mode_ = MODE_IMAGE;  // byte for byte unless text mode is asked for
  bool open_ = false;      // logged in, until Disconnect or a loss
  bool busy_ = false;
  bool transferring_ = false;
  bool stopRequested_ = false;
  // Set by the transfer's thread, read by the caller's events.
  std::atomic<std::int64_t> bytesSent_{0};
  std::atomic<std::int64_t> bytesRecvd_{0};
  std::atomic<std::int64_t> bytesTotal_{0};
  // A packet event is on its way to the caller: another one need not be.
  std::atomic<bool> sentPosted_{false};
  std::atomic<bool> recvdPosted_{false};
  // From the transfer's thread: OnPacketSent or OnPacketRecvd, once for all the packets that
  // came before it ran.
  void PostPacketEvent(std::atomic<bool>& posted, const std::function<void()>& handler);
};

}  // namespace corvane::ftpclient
