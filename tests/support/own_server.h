// The tests' audio servers, through tests/pulse/private_pulse.sh (SONIMET_PULSE_SCRIPT): the
// shared private one, and servers of a test's own.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// Runs the script with args against the server in dir ("": the shared private one); env adds
// variables. Answers the script's exit status.
inline int PulseScript(const std::string& args, const std::string& dir = "",
                       const std::string& env = "") {
  std::string command = env;
  if (!dir.empty()) command += " SONIMET_PULSE_DIR='" + dir + "'";
  command += " bash '" SONIMET_PULSE_SCRIPT "' " + args + " >/dev/null";
  return std::system(command.c_str());
}

// A server of the test's own, in a fresh directory, stopped (even when paused) and removed at the
// end.
class OwnServer {
 public:
  OwnServer() {
    char pattern[] = "/tmp/sonimet-own-pulse-XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir_ = pattern;
  }
  ~OwnServer() {
    if (dir_.empty()) return;
    if (Pid() > 0) kill(Pid(), SIGCONT);  // a server paused by the test stops only once let go on
    PulseScript("stop", dir_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  // devices "none": a server with no sink and no source.
  bool Start(const std::string& devices = "") {
    return !dir_.empty() &&
           PulseScript("start", dir_, devices.empty() ? "" : "SONIMET_PULSE_DEVICES=" + devices) ==
               0;
  }
  int Script(const std::string& args, const std::string& env = "") const {
    return PulseScript(args, dir_, env);
  }
  // What PULSE_SERVER names; before Start, a socket with nothing listening.
  std::string Server() const { return "unix:" + dir_ + "/native"; }
  pid_t Pid() const {
    FILE* file = std::fopen((dir_ + "/server.pid").c_str(), "r");
    long pid = 0;
    if (file != nullptr) {
      if (std::fscanf(file, "%ld", &pid) != 1) pid = 0;
      std::fclose(file);
    }
    return static_cast<pid_t>(pid);
  }
  // SIGSTOP pauses the server (a hung one); the end resumes it before stopping it.
  void Signal(int signal) {
    if (Pid() <= 0) return;
    kill(Pid(), signal);
    stopped_ = signal == SIGSTOP;
  }
  void Resume() {
    if (stopped_) Signal(SIGCONT);
  }

 private:
  std::string dir_;
  bool stopped_ = false;
};
