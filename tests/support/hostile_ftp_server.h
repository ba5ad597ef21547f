// An FTP server that misbehaves on purpose, for one test: a small script on 127.0.0.1 (a port
// of its own) running one scenario (a short transfer, a dripped greeting, an endless line,
// odd passive replies, a 421, ...; see hostile_ftp_server.py). It serves the files put into
// its folder under their byte names, and keeps a log of every command it received. Every
// scenario ends on its own within a minute.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {

class HostileFtpServer {
 public:
  explicit HostileFtpServer(const std::string& scenario);
  ~HostileFtpServer();
  HostileFtpServer(const HostileFtpServer&) = delete;
  HostileFtpServer& operator=(const HostileFtpServer&) = delete;

  const std::string& Address() const { return address_; }
  int Port() const { return port_; }
  // A file in the served folder; the name is taken as bytes.
  void Put(const std::string& name, const std::string& content) const;
  // A served file's bytes (empty when it is missing).
  std::string Read(const std::string& name) const;
  // "held-226", "slow-held": lets the server send the last reply of the transfer it holds.
  void Release() const;
  // Replaces the generated listing by these exact bytes.
  void SetListing(const std::string& bytes) const;
  // The commands received, each as Python shows bytes (b'RETR x'), and "data from ADDRESS"
  // for each data connection accepted; in order.
  std::vector<std::string> Log() const;
  // The log lines holding `text`.
  std::vector<std::string> LogWith(const std::string& text) const;
  // How the last upload's data connection ended ("data reset after N bytes" or "data ended
  // after N bytes"), once the server has written it: it may come to it after the client has
  // given up. Empty when it never does; the bound only ends a hang.
  std::vector<std::string> HowTheDataEnded() const;

 private:
  std::string address_ = "127.0.0.1";
  int port_ = 0;
  std::filesystem::path work_;
  pid_t server_ = -1;
};

}  // namespace corvane::test
