/*
 * Runs a pyftpdlib server as a child process for one test. The constructor binds a listening
 * socket on a free 127.0.0.N address, port 21, and hands it to the script by descriptor number. It
 * then waits for the 220 greeting. The server appends each client's address to clients.log in the
 * work folder, and ClientAddresses reads it back. StartProxy adds a microsocks process on the same
 * address. The destructor stops both processes and removes the work folder.
 */
#include "tests/support/ftp_server.h"

#include "tests/support/child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace corvane::test {
namespace {

// Arguments, in order: the inherited listening descriptor, the served root, the user, the password
// and the client log path. Each connection appends its remote IP as one line.
constexpr const char* kServerScript = R"(import sys, socket
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

fd, root, user, password, log = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
authorizer.add_anonymous(root)

class Handler(FTPHandler):
    def on_connect(self):
        with open(log, "a") as f:
            f.write(self.remote_ip + "\n")

Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0.1
# Names pass as the bytes on disk, as on the usual Unix servers, also when they are not UTF-8.
Handler.unicode_errors = "surrogateescape"
server = FTPServer(socket.socket(fileno=fd), Handler)
server.serve_forever()
)";

// The port goes into network byte order, and the address must be a dotted IPv4 string.
sockaddr_in LoopbackAddress(const std::string& address, int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  return sa;
}

// Every test runs as its own process beside others: the address is found by binding, which
// only one process can win; the name of the test spreads the starting points.
int BindFreeLoopback(std::string& address) {
  std::string name = "corvane";
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    name = std::string(info->test_suite_name()) + "." + info->name();
  size_t start = std::hash<std::string>{}(name) ^ static_cast<size_t>(::getpid());
  for (int i = 0; i < 253; ++i) {
    int n = 2 + static_cast<int>((start + i) % 253);
    std::string candidate = "127.0.0." + std::to_string(n);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa = LoopbackAddress(candidate, 21);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(fd, 100) == 0) {
      address = candidate;
      return fd;
    }
    int err = errno;
    ::close(fd);
    // Only EADDRINUSE moves on to the next address. Any other error throws at once.
    if (err != EADDRINUSE) throw std::runtime_error("bind: " + std::string(std::strerror(err)));
  }
  throw std::runtime_error("no free loopback address for an FTP server");
}

// Connects, or gives -1 when nobody listens yet.
int TryConnect(const std::string& address, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa = LoopbackAddress(address, port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FtpServer::FtpServer() {
  std::string pattern = (fs::temp_directory_path() / "corvane-ftp-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create the server's folder");
  work_ = pattern;
  root_ = work_ / "root";
  fs::create_directories(root_);
  std::ofstream(work_ / "server.py") << kServerScript;

  int listener = BindFreeLoopback(address_);
  // The listener is passed as keepFd so it stays open in the child. The parent then closes its own
  // copy.
  server_ = Spawn({"/usr/bin/python3", (work_ / "server.py").string(), std::to_string(listener),
                   root_.string(), kUser, kPassword, (work_ / "clients.log").string()},
                  work_ / "server.out", listener);
  ::close(listener);

  // The listening socket exists already; the server is ready once it sends its greeting.
  int fd = TryConnect(address_, 21);
  bool greeted = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The loop polls in 100 ms steps until the socket is readable, 60 seconds pass or the server
  // exits. The first readable moment decides, because the break ends the loop whether or not the
  // bytes were 220. If TryConnect gave -1, the loop never runs and startup fails.
  while (fd >= 0 && !greeted && std::chrono::steady_clock::now() < deadline && Alive(server_)) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char buf[4] = {};
      // buf holds four bytes, so after a three-byte recv the zero at the end makes the comparison
      // with "220" exact.
      greeted = ::recv(fd, buf, 3, 0) == 3 && std::string(buf) == "220";
      break;
    }
  }
  if (fd >= 0) ::close(fd);
  // The server's own output goes into the exception, so a failed start shows Python's error.
  if (!greeted) {
    Stop(server_);
    std::ifstream log(work_ / "server.out");
    std::stringstream text;
    text << log.rdbuf();
    throw std::runtime_error("the FTP server did not start: " + text.str());
  }
}

// Passing an error_code keeps remove_all from throwing inside the destructor.
FtpServer::~FtpServer() {
  StopProxy();
  Stop(server_);
  std::error_code ec;
  fs::remove_all(work_, ec);
}

// Parent folders are made first, and the content is written in binary mode, byte for byte.
void FtpServer::Put(const fs::path& relative, const std::string& content) const {
  fs::path target = root_ / relative;
  fs::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary) << content;
}

std::vector<std::string> FtpServer::ClientAddresses() const {
  std::vector<std::string> out;
  std::ifstream log(work_ / "clients.log");
  for (std::string line; std::getline(log, line);) out.push_back(line);
  return out;
}

// microsocks listens on the fixed port 1080 of this test's address. With -b, its outgoing
// connections leave from that address, so the server logs it.
int FtpServer::StartProxy() {
  const int port = 1080;
  proxy_ =
      Spawn({"/usr/bin/microsocks", "-i", address_, "-p", std::to_string(port), "-b", address_},
            work_ / "proxy.out");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    int fd = TryConnect(address_, port);
    if (fd >= 0) {
      ::close(fd);
      return port;
    }
    // On a dead proxy or after 30 seconds, the pid is dropped so that StopProxy does nothing, and
    // the call throws.
    if (!Alive(proxy_) || std::chrono::steady_clock::now() >= deadline) {
      proxy_ = -1;
      throw std::runtime_error("the SOCKS5 proxy did not start");
    }
    ::poll(nullptr, 0, 10);  // not listening yet: try the socket again shortly
  }
}

void FtpServer::StopProxy() {
  Stop(proxy_);
}

}  // namespace corvane::test
