// An audio server that never answers: a socket that takes connections into its queue (the kernel
// does, up to the backlog) and never says a word. Address() is what PULSE_SERVER takes; empty when
// the socket could not be made. FillQueue makes it a stopped server whose queue is full; Deafen a
// socket file that nobody listens on any more, as a crashed server leaves.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class SilentServer {
 public:
  SilentServer() {
    char dir_template[] = "/tmp/sonimet-silent-XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return;
    dir_ = dir_template;
    path_ = dir_ + "/native";
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd_, 16) != 0) {
      path_.clear();
    }
  }
  ~SilentServer() {
    for (int client : clients_) close(client);
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string Address() const { return path_.empty() ? std::string() : "unix:" + path_; }

  // Connects until the kernel refuses for want of room; false if it never does.
  bool FillQueue() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    for (int i = 0; i < 1000; ++i) {
      const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (client < 0) return false;
      if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        const bool full = errno == EAGAIN;
        close(client);
        return full;
      }
      clients_.push_back(client);
    }
    return false;
  }

  void Deafen() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  std::vector<int> clients_;
  std::string dir_;
  std::string path_;
};
