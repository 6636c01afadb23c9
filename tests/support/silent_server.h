// An audio server that never answers: a socket that takes connections into its queue (the kernel
// does, up to the backlog) and never says a word. Address() is what PULSE_SERVER takes; empty when
// the socket could not be made.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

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
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string Address() const { return path_.empty() ? std::string() : "unix:" + path_; }

 private:
  int fd_ = -1;
  std::string dir_;
  std::string path_;
};
