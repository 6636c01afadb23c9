// An audio server of a test's own, in a fresh directory, run by the private server's script
// (SONIMET_PULSE_SCRIPT, defined by the test's build): for tests that kill it, stop it (SIGSTOP)
// or take its devices away, which the shared server must be spared. Let go on, stopped and
// removed at the end.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class OwnPulseServer {
 public:
  OwnPulseServer() {
    char pattern[] = "/tmp/sonimet-own-pulse-XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir_ = pattern;
  }
  ~OwnPulseServer() {
    if (dir_.empty()) return;
    Script("resume-server");
    Script("stop");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  OwnPulseServer(const OwnPulseServer&) = delete;
  OwnPulseServer& operator=(const OwnPulseServer&) = delete;

  // devices "none": a server with no sink and no source.
  bool Start(const std::string& devices = "") const {
    if (dir_.empty()) return false;
    return Script("start", devices.empty() ? "" : "SONIMET_PULSE_DEVICES=" + devices) == 0;
  }
  // Runs the script with `args` (see its head), with `env` set before it; answers its status.
  int Script(const std::string& args, const std::string& env = "") const {
    const std::string command = env + " SONIMET_PULSE_DIR='" + dir_ + "' bash '" +
                                SONIMET_PULSE_SCRIPT + "' " + args + " >/dev/null 2>&1";
    return std::system(command.c_str());
  }
  // What PULSE_SERVER names; before Start, a socket with nothing listening.
  std::string Server() const { return "unix:" + dir_ + "/native"; }

 private:
  std::string dir_;
};
