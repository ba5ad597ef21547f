#include "tests/support/hostile_ftp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/host_file.h"

namespace fs = std::filesystem;

namespace corvane::test {

HostileFtpServer::HostileFtpServer(const std::string& scenario) {
  std::string pattern = (fs::temp_directory_path() / "corvane-hostile-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create the server's folder");
  work_ = pattern;
  fs::create_directories(work_ / "root");

  // The socket listens before the script starts, so clients may connect at once.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // sin_port stays 0, so bind takes any free port, and getsockname reads it back into port_.
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  ::inet_pton(AF_INET, address_.c_str(), &sa.sin_addr);
  socklen_t length = sizeof sa;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::listen(fd, 20) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
    // errno is kept before close, which could overwrite it.
    std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot listen for the hostile server: " + why);
  }
  port_ = ntohs(sa.sin_port);
  server_ =
      Spawn({"/usr/bin/python3", CORVANE_SUPPORT_DIR "/hostile_ftp_server.py", std::to_string(fd),
             (work_ / "root").string(), (work_ / "commands.log").string(), scenario},
            work_ / "server.out", fd);
  ::close(fd);
}

HostileFtpServer::~HostileFtpServer() {
  Stop(server_);
  std::error_code ec;
  fs::remove_all(work_, ec);
}

void HostileFtpServer::Put(const std::string& name, const std::string& content) const {
  std::ofstream(work_ / "root" / name, std::ios::binary) << content;
}

std::string HostileFtpServer::Read(const std::string& name) const {
  return ReadHostFile<std::string>(work_ / "root" / name);
}

void HostileFtpServer::Release() const {
  std::ofstream(work_ / "release") << "go";
}

void HostileFtpServer::SetListing(const std::string& bytes) const {
  std::ofstream(work_ / "listing", std::ios::binary) << bytes;
}

std::vector<std::string> HostileFtpServer::Log() const {
  std::vector<std::string> out;
  std::ifstream log(work_ / "commands.log");
  for (std::string line; std::getline(log, line);) out.push_back(line);
  return out;
}

// A line matches when it contains the text anywhere, not only at its start.
std::vector<std::string> HostileFtpServer::LogWith(const std::string& text) const {
  std::vector<std::string> out;
  for (auto& line : Log())
    if (line.find(text) != std::string::npos) out.push_back(line);
  return out;
}

// The log is polled every 5 ms for up to 60 seconds. The "data from" lines are dropped, so only an
// ending line counts. The first non-empty result is returned, or whatever is there at the
// deadline.
std::vector<std::string> HostileFtpServer::HowTheDataEnded() const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    auto lines = LogWith("data ");
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("data from"); });
    if (!lines.empty() || std::chrono::steady_clock::now() > until) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace corvane::test
