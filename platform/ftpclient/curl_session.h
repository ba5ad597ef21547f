// One FTP session on libcurl: one multi handle and one easy handle from Connect to Disconnect.
// The multi handle holds the connection cache, so every request of the session reuses the one
// control connection (libcurl logs in again should the server have dropped it). A request runs
// on a thread of its own, libcurl's waits included (it waits for the server's last reply to a
// transfer without a break), while the caller's thread runs what the request posts for it and
// waits beside the window (platform/core/beside_the_window.h).
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/beside_the_window.h"

namespace corvane::ftpclient {

struct SessionSettings {
  std::string host;
  int port = 21;
  std::string user;
  std::string password;
  std::string proxy;  // empty: connect directly
  int proxyPort = 0;
  int timeoutMs = 60000;     // connecting, and each whole reply of the server
  int lowSpeedLimit = 64;    // bytes per second a transfer must move ...
  int lowSpeedSeconds = 30;  // ... averaged over this many seconds
};

// One request on the current session. The callbacks run on the request's own thread, not the
// caller's (see CurlSession::Post); they may throw: the request ends and Perform rethrows once
// libcurl is out of the way.
struct Request {
  std::string url;
  bool noBody = false;  // no data connection: change into the URL's folder, send `commands`
  bool upload = false;
  bool ascii = false;
  std::int64_t uploadSize = -1;
  // Sent after libcurl has changed into the URL's folder, before anything is transferred; a
  // command written with a leading '*' may fail without failing the request.
  std::vector<std::string> commands;
  std::function<void(const char* data, std::size_t size)> onData;
  // Fills the buffer; 0 at the end of the file.
  std::function<std::size_t(char* buffer, std::size_t size)> onRead;
  std::function<void(std::int64_t dlnow, std::int64_t dltotal, std::int64_t ulnow)> onProgress;
  // Every reply line of the server (line end removed), as it arrives.
  std::function<void(const std::string& line)> onReply;
};

class CurlSession {
 public:
  // Checks the host and proxy names; throws FtpError when they cannot go into a URL.
  explicit CurlSession(const SessionSettings& settings);
  ~CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  // Says goodbye and closes the connection on a thread of its own, while the caller's thread
  // lets the windows' events in; the session takes no more requests.
  void Close();

  // "ftp://host:port" with the host bracketed when it is an IPv6 address.
  const std::string& BaseUrl() const { return baseUrl_; }

  // Runs the request to its end. Returns libcurl's result; a callback's exception (or a
  // posted event's) is rethrown instead.
  CURLcode Perform(const Request& request);
  // From a request's callbacks: runs `event` on the caller's thread between the windows'
  // turns of events, after the events posted before it and before Perform returns. An event
  // that throws ends the request, and the events after it do not run. With `wake`, the
  // caller's thread takes it at once: for events that come a piece of data at a time and are
  // worth doing while the rest arrives.
  void Post(std::function<void()> event, bool wake = false);

  // On the caller's thread, from an event that Perform runs: ends the running request as a
  // failing callback would, and Perform throws. The session's connections are shut at once:
  // libcurl may be waiting for the server's last reply without a break.
  void Stop();

  // Runs `work` on the session's own thread while the caller's thread runs the posted events
  // and the windows' events, until the work ends; the work's exception is thrown here. Also
  // for the caller's own long waits between requests (a disk's flush), which must not hold
  // the windows up.
  void RunOnSessionThread(const std::function<void()>& work);

  // After Perform: the last complete reply line of the server, its code (0 when none), and
  // libcurl's words for what went wrong.
  const std::string& LastReply() const { return lastReply_; }
  int LastCode() const { return lastCode_; }
  const std::string& ErrorText() const { return errorText_; }
  // A reply ran past the cap on the lines of one reply.
  bool ReplyTooLong() const { return replyTooLong_; }

  std::string LocalIP() const;
  std::string RemoteIP() const;

  // Caps on what the server can make the component hold.
  static constexpr std::size_t kMaxReplyBytes = 256 * 1024;

 private:
  static std::size_t WriteThunk(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t ReadThunk(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t HeaderThunk(char* data, std::size_t size, std::size_t count, void* self);
  // The session's sockets, kept so that Stop can shut them from the caller's thread.
  static curl_socket_t OpenSocketThunk(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int CloseSocketThunk(void* self, curl_socket_t socket);
  static int ProgressThunk(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                           curl_off_t ulnow);
  void Apply(const Request& request);
  void CloseHandles();
  // On the request's thread: libcurl's loop, to the request's end.
  CURLcode Drive();
  // The session's thread: one for all its requests, so that the system comes to know it as
  // the one that moves the bytes.
  void WorkLoop();
  void RunEvent(const std::function<void()>& event);
  // The first failure ends the request; later ones are dropped.
  void Fail(std::exception_ptr failure);
  bool Failing() const { return failing_.load(std::memory_order_relaxed); }

  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* commands_ = nullptr;
  std::string baseUrl_;
  const Request* request_ = nullptr;
  std::mutex failureMutex_;
  std::exception_ptr failure_;
  std::atomic<bool> failing_{false};
  // Between the request's thread and the caller's.
  std::mutex relayMutex_;
  std::condition_variable relayChanged_;
  std::deque<std::function<void()>> posted_;
  std::thread worker_;
  std::condition_variable workChanged_;
  const std::function<void()>* work_ = nullptr;  // handed to the session's thread
  bool stopWorking_ = false;
  bool workDone_ = false;
  std::exception_ptr workFailure_;  // the work's, handed back to RunOnSessionThread
  bool inline_ = false;             // no thread could be had: the request runs on the caller's
  std::string lastReply_;
  int lastCode_ = 0;
  std::size_t replyBytes_ = 0;
  bool replyTooLong_ = false;
  std::string errorText_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  core::Breather breather_;  // the windows' turns while a request runs on the caller's thread
  // The running upload's source has given the whole file: its size, or its end (on the
  // request's thread).
  std::int64_t uploadGiven_ = 0;
  std::atomic<bool> uploadEnded_{false};
  std::mutex socketsMutex_;  // held while a socket is closed, so that Stop shuts only ours
  std::vector<curl_socket_t> sockets_;
};

}  // namespace corvane::ftpclient
