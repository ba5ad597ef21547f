#include "platform/ftpclient/nmftp.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/ftpclient/curl_session.h"
#include "platform/ftpclient/ftp_text.h"

namespace corvane::ftpclient {
namespace {

// A listing line longer than this is not a listing: the call fails rather than grow.
constexpr std::size_t kMaxListingLine = 64 * 1024;

void RefuseControlCharacters(std::string_view name) {
  if (HasControlCharacter(name))
    throw FtpError(
        0, "The name " + PrintableName(name) + " holds a control character and cannot be used.");
}

void RefuseLocalName(std::string_view name) {
  if (IsRefusedLocalName(name))
    throw FtpError(0, "The remote file name " + PrintableName(name) +
                          " cannot be used as a local file name: it holds a control character, "
                          "a back slash, a slash or two dots in a row.  This file "
                          "has not been downloaded.");
}

// A file name goes into the URL as one segment: a slash in it would name another folder.
void RefuseFileName(std::string_view name) {
  RefuseControlCharacters(name);
  if (name.empty() || name.find('/') != std::string_view::npos)
    throw FtpError(0, "The file name " + PrintableName(name) + " cannot be used.");
}

// "VERB name" for each pair, every name checked first, so that nothing is sent when one fails.
std::vector<std::string> Commands(
    std::initializer_list<std::pair<std::string_view, std::string_view>> list) {
  std::vector<std::string> out;
  for (auto [verb, name] : list) {
    RefuseControlCharacters(name);
    out.push_back(std::string(verb) + " " + std::string(name));
  }
  return out;
}

}  // namespace

// One command at a time: an event handler that calls the component while a call is running
// is refused instead of mixing two commands on the control connection. While the call runs
// the hourglass shows and user input is dropped.
class TNMFTP::Busy {
 public:
  explicit Busy(TNMFTP& ftp) : ftp_(Enter(ftp)) {}
  ~Busy() { ftp_.busy_ = false; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  static TNMFTP& Enter(TNMFTP& ftp) {
    if (ftp.busy_) throw FtpError(0, "The FTP connection is busy with another command");
    ftp.busy_ = true;
    return ftp;
  }
  TNMFTP& ftp_;
  core::BlockingCall call_;
};

// An Upload or Download runs for the life of the object, and Stop may end it.
class TNMFTP::TransferRuns {
 public:
  explicit TransferRuns(TNMFTP& ftp) : ftp_(ftp) {
    ftp_.transferring_ = true;
    ftp_.stopRequested_ = false;
  }
  ~TransferRuns() {
    ftp_.transferring_ = false;
    ftp_.stopRequested_ = false;
  }
  TransferRuns(const TransferRuns&) = delete;
  TransferRuns& operator=(const TransferRuns&) = delete;

 private:
  TNMFTP& ftp_;
};

TNMFTP::TNMFTP() = default;

TNMFTP::~TNMFTP() {
  Drop();
}

bool TNMFTP::Connected() const {
  return session_ != nullptr;
}

void TNMFTP::Drop() {
  open_ = false;
  // Within a call the goodbye (libcurl waits for the server's answer to QUIT) is said beside
  // the window, which keeps its events meanwhile.
  if (session_ && busy_) session_->Close();
  session_.reset();
  folder_ = {};
  localIP_.clear();
  remoteIP_.clear();
}

void TNMFTP::Lose() {
  const bool wasOpen = open_;
  Drop();
  if (wasOpen && OnConnectionLost) OnConnectionLost();
}

void TNMFTP::Stop() {
  if (!transferring_) return;
  stopRequested_ = true;
  if (session_) session_->Stop();
}

void TNMFTP::ThrowIfStopped(CallKind kind, std::string_view name) {
  if (!stopRequested_) return;
  Lose();
  throw TransferStopped(0, StoppedText(kind, name));
}

void TNMFTP::RequireConnected() const {
  if (!session_) throw FtpError(0, kNotConnectedText);
}

std::string TNMFTP::FolderUrl(const Folder& folder) const {
  std::string url = session_->BaseUrl() + "/";
  // An encoded slash first makes libcurl start from the server's root.
  if (folder.absolute) url += "%2F";
  for (const auto& segment : folder.segments) url += EscapePathSegment(segment) + "/";
  return url;
}

void TNMFTP::Run(Request& request, CallKind kind, std::string_view name) {
  CURLcode result = CURLE_OK;
  try {
    result = session_->Perform(request);
  } catch (...) {
    // A handler's exception, a cap or the user's Stop cut the request off half way.
    ThrowIfStopped(kind, name);
    Lose();
    throw;
  }
  ThrowIfStopped(kind, name);
  lastReply_ = session_->LastReply();
  if (result == CURLE_OK) return;
  const CurlSession& s = *session_;
  const int code = s.LastCode();
  const std::string tooLong = "The server sent a reply longer than " +
                              std::to_string(CurlSession::kMaxReplyBytes / 1024) + " KiB";
  std::string message =
      CallFailureText({kind, name, result, code, s.ReplyTooLong() ? tooLong : s.LastReply(),
                       s.ReplyTooLong() ? tooLong : s.ErrorText()});
  // The library's words stay, after the program's, for those who need them.
  if (result == CURLE_COULDNT_CONNECT) message = NoServerText(Host, Proxy, message);
  const bool kept = KeepsConnection(result, code);
  if (!kept) Lose();
  throw FtpError(kept || code >= 400 ? code : 0, message);
}

void TNMFTP::Connect() {
  Busy busy(*this);
  Drop();
  if (Host.empty()) throw FtpError(0, "No host name given");
  SessionSettings settings{Host,      Port,      UserID,        Password,       Proxy,
                           ProxyPort, TimeoutMs, LowSpeedLimit, LowSpeedSeconds};
  session_ = std::make_unique<CurlSession>(settings);
  // Logging in is a request without a body on the login folder.
  Request login;
  login.url = FolderUrl(folder_);
  login.noBody = true;
  try {
    Run(login);
  } catch (...) {
    Drop();  // a refused login leaves no session behind, whatever the refusal
    throw;
  }
  localIP_ = session_->LocalIP();
  remoteIP_ = Proxy.empty() ? session_->RemoteIP() : Host;
  open_ = true;
}

void TNMFTP::Disconnect() {
  // Inside another call (an event handler) the connection is left to that call.
  if (!session_ || busy_) return;
  Busy busy(*this);
  Drop();  // libcurl says QUIT as it closes the connection
}

void TNMFTP::Mode(int mode) {
  mode_ = mode == MODE_ASCII ? MODE_ASCII : MODE_IMAGE;
}

void TNMFTP::List() {
  RequireConnected();
  Busy busy(*this);
  std::string partial;
  // The lines of a piece of the listing, each ended by a line feed (the listing's last line
  // perhaps not).
  auto deliver = [this](std::string_view lines) {
    while (!lines.empty()) {
      const std::size_t end = std::min(lines.find('\n'), lines.size());
      std::string_view line = lines.substr(0, end);
      lines.remove_prefix(std::min(end + 1, lines.size()));
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (OnListItem) OnListItem(line);
    }
  };
  Request request;
  request.url = FolderUrl(folder_);
  request.onData = [&](const char* data, std::size_t size) {
    // The piece's whole lines go to the caller in one event, as one text: a listing of a
    // million lines is not a million strings on its way.
    const std::string_view chunk(data, size);
    const std::size_t last = chunk.rfind('\n');
    if (last == std::string_view::npos) {
      partial.append(chunk);
    } else {
      std::string lines = std::exchange(partial, {});
      lines.append(chunk.substr(0, last + 1));
      partial.assign(chunk.substr(last + 1));
      session_->Post([&deliver, lines = std::move(lines)] { deliver(lines); }, /*wake=*/true);
    }
    if (partial.size() > kMaxListingLine) {
      std::string().swap(partial);
      throw FtpError(0, "The server sent a listing line longer than " +
                            std::to_string(kMaxListingLine / 1024) + " KiB");
    }
  };
  Run(request);
  if (!partial.empty()) deliver(partial);
}

void TNMFTP::StartCounts(std::int64_t total) {
  bytesSent_ = 0;
  bytesRecvd_ = 0;
  bytesTotal_ = total;
  sentPosted_ = false;
  recvdPosted_ = false;
}

void TNMFTP::PostPacketEvent(std::atomic<bool>& posted, const std::function<void()>& handler) {
  if (posted.exchange(true)) return;
  session_->Post([&posted, &handler] {
    posted = false;
    if (handler) handler();
  });
}

void TNMFTP::Upload(std::string_view localPath, std::string_view remoteName) {
  RequireConnected();
  RefuseFileName(remoteName);
  // Opened, a pipe waits for a writer; read, it may never end.
  if (drive::IsSpecialFile(localPath)) throw FtpError(0, NotAnOrdinaryFileText(localPath));
  drive::File file(localPath, drive::OpenMode::Read);
  if (!file) throw FtpError(0, "Cannot open " + std::string(localPath));
  // A size of 0 is no promise of an empty file (the system's own files say 0 and hold
  // bytes): such a file is read to its end.
  const std::int64_t size = file.SizeToRead();
  std::int64_t read = 0;
  Upload(
      [&](char* buffer, std::size_t capacity) {
        const std::size_t n =
            file.Read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer), capacity));
        read += static_cast<std::int64_t>(n);
        // Neither a failing disk nor a file cut short while it is sent ends the upload as
        // if the file were whole.
        if (file.ReadFailed() || (n == 0 && size >= 0 && read < size))
          throw UploadReadError(std::string(localPath));
        return n;
      },
      size, remoteName);
}

void TNMFTP::Upload(const UploadSource& source, std::int64_t size, std::string_view remoteName) {
  RequireConnected();
  RefuseFileName(remoteName);
  Busy busy(*this);
  TransferRuns transfer(*this);
  StartCounts(std::max<std::int64_t>(size, 0));
  auto report = [this](std::int64_t sent) {
    if (sent <= bytesSent_) return;
    bytesSent_ = sent;
    PostPacketEvent(sentPosted_, OnPacketSent);
  };
  Request request;
  request.url = FolderUrl(folder_) + EscapePathSegment(remoteName);
  request.upload = true;
  request.ascii = mode_ == MODE_ASCII;
  request.uploadSize = size;
  request.onRead = source;
  request.onProgress = [&](std::int64_t, std::int64_t, std::int64_t ulnow) { report(ulnow); };
  try {
    Run(request, CallKind::Upload, remoteName);
  } catch (const UploadReadError& e) {
    throw FtpError(0, UploadNotReadText(e.LocalPath(), remoteName));
  }
  // The whole file is sent: the caller hears so here, whatever the last event said.
  if (size > bytesSent_) {
    bytesSent_ = size;
    if (OnPacketSent) OnPacketSent();
  }
}

void TNMFTP::Download(std::string_view remoteName, std::string_view localPath) {
  Download(remoteName, localPath, nullptr);
}

void TNMFTP::Download(std::string_view remoteName, std::string_view localPath, DownloadTap* tap) {
  RequireConnected();
  RefuseLocalName(remoteName);
  RefuseControlCharacters(localPath);
  Busy busy(*this);
  TransferRuns transfer(*this);
  StartCounts(0);
  // The drive layer's one writer: a short temporary of its own beside the target, flushed to
  // the disk and renamed over the target once the whole file is in; the user's usual mode.
  drive::WholeFileWriter part(localPath, /*durable=*/true, drive::NewFileMode::Usual);
  // Why the file could not be written, in the system's words, as they stand when it failed.
  auto cannotWrite = [&] { return FtpError(0, drive::CannotWriteText(localPath, part.Errno())); };
  if (!part) throw cannotWrite();
  std::int64_t written = 0;
  // The size the server announced, by its SIZE reply or else its opening reply.
  std::optional<std::int64_t> announced;
  Request request;
  request.url = FolderUrl(folder_) + EscapePathSegment(remoteName);
  request.ascii = mode_ == MODE_ASCII;
  // The size is asked for here, not by libcurl, so that a longer file is noticed too; a
  // server without SIZE may still name the size in its opening reply.
  request.commands = {"*SIZE " + std::string(remoteName)};
  request.onReply = [&](const std::string& line) {
    if (auto size = ParseSizeReply(line)) {
      announced = size;
    } else if (auto opening = ParseOpeningReplySize(line); opening && !announced) {
      announced = opening;
    }
    if (announced) bytesTotal_ = *announced;
  };
  // Once the tap writes the file, it must be through with it before the file goes.
  bool tapWrites = false;
  bool tapWritten = false;
  struct TapStop {
    DownloadTap* tap;
    const bool& writes;
    const bool& written;
    ~TapStop() {
      if (writes && !written) tap->Abandon();
    }
  } tapStop{tap, tapWrites, tapWritten};
  request.onData = [&](const char* data, std::size_t size) {
    const std::int64_t at = written;
    written += static_cast<std::int64_t>(size);
    if (announced && !request.ascii && written > *announced)
      throw FtpError(0, "The server sent more of " + PrintableName(remoteName) + " than the " +
                            std::to_string(*announced) + " bytes it announced");
    if (tap && tap->Take(data, size, part.Out())) {
      tapWrites = true;
    } else if (tapWrites ||
               !part.Out().WriteAt(at, std::span<const std::uint8_t>(
                                           reinterpret_cast<const std::uint8_t*>(data), size))) {
      throw cannotWrite();
    }
    bytesRecvd_ = written;
    PostPacketEvent(recvdPosted_, OnPacketRecvd);
  };
  Run(request, CallKind::Download, remoteName);
  // Text mode changes line ends on the way, so only image transfers are held to the size.
  if (announced && !request.ascii && written != *announced)
    throw FtpError(0, "The download of " + PrintableName(remoteName) + " ended after " +
                          std::to_string(written) + " of " + std::to_string(*announced) +
                          " bytes; the local file was not replaced");
  if (tapWrites) {
    tapWritten = true;
    if (!tap->Written()) return;  // the tap's file goes; its owner tells the user
  }
  // A stop asked for while the tap's last pieces were written still keeps the file out.
  ThrowIfStopped(CallKind::Download, remoteName);
  // The file is whole: from here it takes its place, and a stop has nothing left to stop.
  transferring_ = false;
  // The flush waits for the disk, for as long as the disk takes to write what it has not
  // written yet: on the session's thread, so that the windows keep their events meanwhile.
  bool committed = false;
  session_->RunOnSessionThread([&] { committed = part.Commit(); });
  if (!committed) throw cannotWrite();
}

void TNMFTP::Delete(std::string_view remoteName) {
  Command(Commands({{"DELE", remoteName}}));
}

void TNMFTP::Rename(std::string_view from, std::string_view to) {
  Command(Commands({{"RNFR", from}, {"RNTO", to}}));
}

void TNMFTP::MakeDirectory(std::string_view name) {
  Command(Commands({{"MKD", name}}));
}

void TNMFTP::RemoveDir(std::string_view name) {
  Command(Commands({{"RMD", name}}));
}

void TNMFTP::Command(std::vector<std::string> commands,
                     const std::function<void(const std::string&)>& onReply) {
  RequireConnected();
  Busy busy(*this);
  Request request;
  request.url = FolderUrl(folder_);
  request.noBody = true;
  request.commands = std::move(commands);
  request.onReply = onReply;
  Run(request);
}

void TNMFTP::ChangeDir(std::string_view name) {
  RefuseControlCharacters(name);
  RequireConnected();
  if (name.empty()) throw FtpError(0, "No folder name given");
  Folder next = folder_;
  if (name.front() == '/') next = Folder{true, {}};
  for (size_t start = 0; start <= name.size();) {
    size_t end = std::min(name.find('/', start), name.size());
    std::string_view segment = name.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == ".." && !next.segments.empty() && next.segments.back() != "..") {
      next.segments.pop_back();
    } else if (segment == ".." && next.absolute) {
      continue;  // the root's parent is the root
    } else {
      next.segments.emplace_back(segment);
    }
  }
  Busy busy(*this);
  Request request;
  request.url = FolderUrl(next);
  request.noBody = true;
  Run(request);
  folder_ = std::move(next);
}

std::string TNMFTP::CurrentDir() {
  std::optional<std::string> folder;
  Command({"PWD"}, [&](const std::string& line) {
    if (auto named = ParsePwdReply(line)) folder = std::move(named);
  });
  if (!folder) throw FtpError(0, "The server did not name its current folder");
  return *folder;
}

std::string TNMFTP::GetLocalIP() const {
  return localIP_;
}

std::string TNMFTP::GetRemoteIP() const {
  return remoteIP_;
}

}  // namespace corvane::ftpclient
