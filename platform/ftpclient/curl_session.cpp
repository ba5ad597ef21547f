#include "platform/ftpclient/curl_session.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/beside_the_window.h"
#include "platform/ftpclient/ftp_text.h"
#include "platform/ftpclient/nmftp.h"

namespace corvane::ftpclient {
namespace {

// The request's own thread need not wake for the windows.
constexpr int kWorkerPollMs = 200;
// Large enough that loopback and LAN transfers are not bound by calls per byte, small enough
// that one buffer's work stays well inside the interval between turns of events.
constexpr long kBufferSize = 1024 * 1024;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host goes into a URL: only the characters of names and addresses may pass, so that a
// site's host text cannot turn into user information, a path or another scheme.
bool IsPlainHost(std::string_view host) {
  if (host.empty()) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ':';
  });
}

std::string UrlHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

CurlSession::CurlSession(const SessionSettings& s) {
  InitCurlOnce();
  if (!IsPlainHost(s.host)) throw FtpError(0, "Invalid host name \"" + s.host + "\"");
  if (!s.proxy.empty() && !IsPlainHost(s.proxy))
    throw FtpError(0, "Invalid proxy server name \"" + s.proxy + "\"");
  if (s.port <= 0 || s.port > 65535) throw FtpError(0, "Invalid port " + std::to_string(s.port));
  if (!s.proxy.empty() && (s.proxyPort <= 0 || s.proxyPort > 65535))
    throw FtpError(0, "Invalid proxy port " + std::to_string(s.proxyPort));
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  if (!multi_ || !easy_) {
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    throw FtpError(0, "Cannot start a connection");
  }
  baseUrl_ = "ftp://" + UrlHost(s.host) + ":" + std::to_string(s.port);

  CURL* e = easy_;
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(e, CURLOPT_USERNAME, s.user.c_str());
  curl_easy_setopt(e, CURLOPT_PASSWORD, s.password.c_str());
  if (s.proxy.empty()) {
    // An empty proxy also keeps proxies named by the environment away.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
  } else {
    std::string proxyUrl = "socks5://" + UrlHost(s.proxy) + ":" + std::to_string(s.proxyPort);
    curl_easy_setopt(e, CURLOPT_PROXY, proxyUrl.c_str());
  }
  // A hostile or broken server cannot hold a call: connecting, every whole reply and the pace
  // of a transfer are bounded.
  const long timeoutMs = std::max(1, s.timeoutMs);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, (timeoutMs + 999) / 1000);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(std::max(1, s.lowSpeedLimit)));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, s.lowSpeedSeconds)));
  // Data connections go to the control connection's server whatever address a PASV names.
  curl_easy_setopt(e, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  curl_easy_setopt(e, CURLOPT_FTP_USE_EPSV, 1L);
  curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kBufferSize);
  curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, kBufferSize);
  curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  // libcurl would stop reading at the size the server announced and call a longer file
  // whole; the component reads to the end and holds the file to the announced size itself.
  curl_easy_setopt(e, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteThunk);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_READFUNCTION, &ReadThunk);
  curl_easy_setopt(e, CURLOPT_READDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HeaderThunk);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &OpenSocketThunk);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocketThunk);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &ProgressThunk);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
}

CurlSession::~CurlSession() {
  if (worker_.joinable()) {
    {
      std::lock_guard lock(relayMutex_);
      stopWorking_ = true;
      workChanged_.notify_all();
    }
    worker_.join();
  }
  CloseHandles();
  if (commands_) curl_slist_free_all(commands_);
}

void CurlSession::CloseHandles() {
  // The easy handle is never left in the multi handle, so the order is free; the multi
  // handle's cleanup closes the cached control connection, saying QUIT.
  if (easy_) curl_easy_cleanup(std::exchange(easy_, nullptr));
  if (multi_) curl_multi_cleanup(std::exchange(multi_, nullptr));
}

void CurlSession::Close() {
  if (!multi_) return;
  RunOnSessionThread([this] { CloseHandles(); });
}

void CurlSession::Apply(const Request& r) {
  CURL* e = easy_;
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOBODY, r.noBody ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_UPLOAD, r.upload ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(r.uploadSize));
  curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, r.ascii ? 1L : 0L);
  if (commands_) curl_slist_free_all(commands_);
  commands_ = nullptr;
  for (const auto& command : r.commands) {
    curl_slist* grown = curl_slist_append(commands_, command.c_str());
    if (!grown) throw FtpError(0, "Out of memory");
    commands_ = grown;
  }
  // Commands run after libcurl has changed into the URL's folder (plain quote commands would
  // run before, in the folder of the previous request).
  curl_easy_setopt(e, CURLOPT_PREQUOTE, commands_);
}

void CurlSession::Fail(std::exception_ptr failure) {
  {
    std::lock_guard lock(failureMutex_);
    if (!failure_) failure_ = std::move(failure);
  }
  failing_ = true;
  // A request waiting on the network hears of it at once.
  if (request_) curl_multi_wakeup(multi_);
}

void CurlSession::Stop() {
  Fail(std::make_exception_ptr(FtpError(0, "The transfer was stopped")));
  // Whatever libcurl waits for on these sockets ends now; the connection is not used again.
  // Only their receiving side is shut: shutting the sending side would tell the server that
  // an upload ended well, while closing them without lingering (CloseSocketThunk, as libcurl
  // lets go of them) tells it the upload was cut off.
  std::lock_guard lock(socketsMutex_);
  for (curl_socket_t socket : sockets_) ::shutdown(socket, SHUT_RD);
}

curl_socket_t CurlSession::OpenSocketThunk(void* p, curlsocktype, curl_sockaddr* address) {
  auto* self = static_cast<CurlSession*>(p);
  const curl_socket_t socket =
      ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (socket == CURL_SOCKET_BAD) return socket;
  std::lock_guard lock(self->socketsMutex_);
  self->sockets_.push_back(socket);
  return socket;
}

void CurlSession::RunEvent(const std::function<void()>& event) {
  if (Failing()) return;
  try {
    event();
  } catch (...) {
    Fail(std::current_exception());
  }
}

void CurlSession::Post(std::function<void()> event, bool wake) {
  if (inline_) return RunEvent(event);
  // The caller's thread is not woken unless asked: it takes the events at its next turn, with
  // the windows' own. Woken for each, it would take the request's thread's time with every
  // packet.
  std::lock_guard lock(relayMutex_);
  posted_.push_back(std::move(event));
  if (wake) relayChanged_.notify_all();
}

void CurlSession::WorkLoop() {
  std::unique_lock lock(relayMutex_);
  for (;;) {
    workChanged_.wait(lock, [&] { return work_ || stopWorking_; });
    if (!work_) return;
    const std::function<void()>* work = std::exchange(work_, nullptr);
    lock.unlock();
    std::exception_ptr failure;
    try {
      (*work)();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    workFailure_ = std::move(failure);
    workDone_ = true;
    relayChanged_.notify_all();
  }
}

void CurlSession::RunOnSessionThread(const std::function<void()>& work) {
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { WorkLoop(); });
    } catch (const std::system_error&) {
      // No thread to be had: the request runs here, its events as they come.
      inline_ = true;
      breather_ = core::Breather();
      struct Back {
        bool& flag;
        ~Back() { flag = false; }
      } back{inline_};
      work();
      return;
    }
  }
  {
    std::lock_guard lock(relayMutex_);
    posted_.clear();
    workDone_ = false;
    work_ = &work;
    workChanged_.notify_all();
  }
  // The posted events run in order between the windows' turns; the wait ends with the work
  // and every event it posted.
  auto runPosted = [&](std::unique_lock<std::mutex>& lock) {
    if (posted_.empty()) return false;
    std::function<void()> event = std::move(posted_.front());
    posted_.pop_front();
    lock.unlock();
    RunEvent(event);
    lock.lock();
    return true;
  };
  std::unique_lock lock(relayMutex_);
  for (;;) {
    try {
      core::WaitBesideTheWindow(
          lock, relayChanged_, [&] { return workDone_; }, runPosted);
      break;
    } catch (...) {
      // A turn of the windows' events failed while the request's thread is still running:
      // the failure ends the request, not the program.
      if (!lock.owns_lock()) lock.lock();
      Fail(std::current_exception());
    }
  }
  if (workFailure_) std::rethrow_exception(std::exchange(workFailure_, nullptr));
}

CURLcode CurlSession::Drive() {
  try {
    for (;;) {
      int running = 0;
      const CURLMcode mc = curl_multi_perform(multi_, &running);
      if (mc != CURLM_OK) {
        errorText_ = curl_multi_strerror(mc);
        return CURLE_FAILED_INIT;
      }
      int left = 0;
      CURLcode result = CURLE_OK;
      bool done = false;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) {
          result = message->data.result;
          done = true;
        }
      }
      if (done) return result;
      // Taking the handle out mid-request ends it and closes its connection.
      if (Failing()) return CURLE_ABORTED_BY_CALLBACK;
      if (inline_) {
        breather_();
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(core::kTurnInterval.count()), nullptr);
      } else {
        // libcurl shortens the wait to its own next timeout; a failure wakes it.
        curl_multi_poll(multi_, nullptr, 0, kWorkerPollMs, nullptr);
      }
    }
  } catch (...) {
    Fail(std::current_exception());
    return CURLE_ABORTED_BY_CALLBACK;
  }
}

CURLcode CurlSession::Perform(const Request& request) {
  Apply(request);
  request_ = &request;
  failure_ = nullptr;
  failing_ = false;
  lastReply_.clear();
  lastCode_ = 0;
  replyBytes_ = 0;
  replyTooLong_ = false;
  uploadGiven_ = 0;
  uploadEnded_ = false;
  errorText_.clear();
  errorBuffer_[0] = '\0';
  CURLcode result = CURLE_OK;
  curl_multi_add_handle(multi_, easy_);
  RunOnSessionThread([&] { result = Drive(); });
  curl_multi_remove_handle(multi_, easy_);
  request_ = nullptr;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  if (result != CURLE_OK && errorText_.empty())
    errorText_ = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(result);
  return result;
}

std::size_t CurlSession::WriteThunk(char* data, std::size_t size, std::size_t count, void* p) {
  auto* self = static_cast<CurlSession*>(p);
  const std::size_t bytes = size * count;
  if (self->Failing()) return CURL_WRITEFUNC_ERROR;
  try {
    if (self->request_ && self->request_->onData) self->request_->onData(data, bytes);
    return bytes;
  } catch (...) {
    self->Fail(std::current_exception());
    return CURL_WRITEFUNC_ERROR;
  }
}

std::size_t CurlSession::ReadThunk(char* data, std::size_t size, std::size_t count, void* p) {
  auto* self = static_cast<CurlSession*>(p);
  if (self->Failing()) return CURL_READFUNC_ABORT;
  try {
    const std::size_t n =
        self->request_ && self->request_->onRead ? self->request_->onRead(data, size * count) : 0;
    // libcurl asks no more once the announced size is given.
    self->uploadGiven_ += static_cast<std::int64_t>(n);
    const std::int64_t announced = self->request_ ? self->request_->uploadSize : -1;
    if (n == 0 || (announced >= 0 && self->uploadGiven_ >= announced)) self->uploadEnded_ = true;
    return n;
  } catch (...) {
    self->Fail(std::current_exception());
    return CURL_READFUNC_ABORT;
  }
}

std::size_t CurlSession::HeaderThunk(char* data, std::size_t size, std::size_t count, void* p) {
  auto* self = static_cast<CurlSession*>(p);
  std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  self->replyBytes_ += bytes;
  if (IsLastReplyLine(line)) {
    self->lastReply_.assign(line);
    self->lastCode_ = ReplyCode(line);
    self->replyBytes_ = 0;
  } else if (self->replyBytes_ > kMaxReplyBytes) {
    self->replyTooLong_ = true;
    return 0;  // ends the request: an endless reply is refused, not collected
  }
  if (self->Failing()) return 0;
  try {
    if (self->request_ && self->request_->onReply) self->request_->onReply(std::string(line));
    return bytes;
  } catch (...) {
    self->Fail(std::current_exception());
    return 0;
  }
}

int CurlSession::ProgressThunk(void* p, curl_off_t dltotal, curl_off_t dlnow, curl_off_t,
                               curl_off_t ulnow) {
  auto* self = static_cast<CurlSession*>(p);
  if (self->Failing()) return 1;
  try {
    if (self->request_ && self->request_->onProgress)
      self->request_->onProgress(dlnow, dltotal, ulnow);
    return 0;
  } catch (...) {
    self->Fail(std::current_exception());
    return 1;
  }
}

// A server takes a data connection that closes for the end of the file, and would keep what
// came as the whole file: an upload that ends before its source said "the end" (the file
// could not be read, the transfer was stopped or stalled) resets its connections instead, so
// that the server sees the transfer fail. The session is dropped after such an end anyway.
int CurlSession::CloseSocketThunk(void* p, curl_socket_t socket) {
  auto* self = static_cast<CurlSession*>(p);
  if (self->request_ && self->request_->upload && !self->uploadEnded_.load()) {
    const linger reset{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  std::lock_guard lock(self->socketsMutex_);
  std::erase(self->sockets_, socket);
  return ::close(socket);
}

std::string CurlSession::LocalIP() const {
  char* ip = nullptr;
  if (curl_easy_getinfo(easy_, CURLINFO_LOCAL_IP, &ip) != CURLE_OK || !ip) return {};
  return ip;
}

std::string CurlSession::RemoteIP() const {
  char* ip = nullptr;
  if (curl_easy_getinfo(easy_, CURLINFO_PRIMARY_IP, &ip) != CURLE_OK || !ip) return {};
  return ip;
}

}  // namespace corvane::ftpclient
