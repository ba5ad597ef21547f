// A real FTP server for one test: pyftpdlib on a loopback address of its own (127.0.0.N,
// port 21), serving a temporary folder to one user with a password and to anonymous
// logins (read only). A SOCKS5 proxy (microsocks) can be started beside it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {

class FtpServer {
 public:
  static constexpr const char* kUser = "corvane";
  static constexpr const char* kPassword = "Wh3el-Set!";

  // Starts the server and returns once it greets a client.
  FtpServer();
  ~FtpServer();
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  // "127.0.0.N"
  const std::string& Address() const { return address_; }
  int Port() const { return 21; }
  // The folder the server serves.
  const std::filesystem::path& Root() const { return root_; }
  // Writes a file below the root (folders made as needed).
  void Put(const std::filesystem::path& relative, const std::string& content) const;
  // The addresses the server saw clients connect from, in order.
  std::vector<std::string> ClientAddresses() const;

  // Starts a SOCKS5 proxy on this test's address whose connections to servers leave from
  // this address (direct connections leave from 127.0.0.1); returns its port.
  int StartProxy();
  void StopProxy();

 private:
  std::string address_;
  std::filesystem::path root_;
  std::filesystem::path work_;
  pid_t server_ = -1;
  pid_t proxy_ = -1;
};

}  // namespace corvane::test
