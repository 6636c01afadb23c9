/*
 * Starts a program with its standard output on a pipe or pseudo-terminal, then reads, signals and
 * awaits it. Output is collected only by ReadSome, which the waiting methods call in loops against
 * a steady-clock deadline, so out_ grows only while one of them runs. An out_fd_ of -1 means that
 * no more can be read. An empty status_ means that the child has not been reaped by WaitForExit,
 * and signalling depends on that.
 */
#include "live_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "run_tool.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Splits at the first '=', so "A=b=c" gives name "A" and value "b=c". The map keeps one value per
// name, so a change replaces the inherited one and a later change to the same name wins.
std::vector<std::string> Environment(const std::vector<LiveTool::EnvChange>& changes) {
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      values[name] = *value;
    } else {
      values.erase(name);
    }
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : values) result.push_back(name + "=" + value);
  return result;
}

// The pointers borrow from texts, which must outlive them and stay unmodified. The closing null is
// how the spawned program finds the end of its arguments and environment.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

LiveTool::LiveTool(const std::vector<std::string>& args, const std::vector<EnvChange>& env,
                   Output output, unsigned short columns, const std::string& program) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "sonimet-live-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  err_path_ = dir_ + "/err";

  int child_out = -1;
  const bool terminal = output == Output::kTerminal || output == Output::kTerminalWithErrors;
  if (terminal) {
    int side = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    // Raw, so the bytes read are the bytes written (no newline turned into CR LF).
    termios mode{};
    cfmakeraw(&mode);
    if (openpty(&out_fd_, &side, nullptr, &mode, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    child_out = side;
    // While this copy is open, the terminal reports no end of output even after the program has
    // gone, so WaitForExit closes it.
    terminal_fd_ = fcntl(side, F_DUPFD_CLOEXEC, 3);
  } else {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    out_fd_ = fds[0];
    child_out = fds[1];
    if (output == Output::kSmallPipe) fcntl(child_out, F_SETPIPE_SZ, 4096);
  }
  // Were the child to inherit the reading end of the pipe, CloseOutput would not leave the pipe
  // without a reader, and the program's writes would not fail.
  fcntl(out_fd_, F_SETFD, FD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, child_out, STDOUT_FILENO);
  if (output == Output::kTerminalWithErrors) {
    posix_spawn_file_actions_adddup2(&actions, child_out, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addclose(&actions, child_out);
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text = Environment(env);
  std::vector<char*> argv = Pointers(argv_text), envp = Pointers(env_text);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // An open writing end here would keep a pipe from ever reporting its end.
  close(child_out);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
}

LiveTool::~LiveTool() {
  // Once status_ is set the child is reaped and its number may belong to another process. The pid_
  // check matters too, as kill with -1 signals every process it may.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (terminal_fd_ >= 0) close(terminal_fd_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

bool LiveTool::ReadSome(int timeout_ms) {
  if (out_fd_ < 0) return false;
  pollfd ready{out_fd_, POLLIN, 0};
  // A timeout also answers true, meaning only that output may still come, so callers must check
  // their own deadline.
  if (poll(&ready, 1, timeout_ms) <= 0) return true;
  char buffer[4096];
  const ssize_t got = read(out_fd_, buffer, sizeof buffer);
  if (got > 0) {
    out_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // End of a pipe, or EIO from a terminal whose other side has closed.
  close(out_fd_);
  out_fd_ = -1;
  return false;
}

// Each whole line is offered once across all calls, and one that does not match is used up. With
// "ab\ncd" in out_, "ab" is offered, line_start_ becomes 3, and "cd" waits for its newline. Lines
// already read are tried before the deadline is checked, so a zero bound still sees them.
std::optional<std::string> LiveTool::WaitForLine(
    const std::function<bool(const std::string&)>& match, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  while (true) {
    for (std::size_t end; (end = out_.find('\n', line_start_)) != std::string::npos;) {
      std::string line = out_.substr(line_start_, end - line_start_);
      line_start_ = end + 1;
      if (match(line)) return line;
    }
    if (Clock::now() >= deadline || !ReadSome(20)) return std::nullopt;
  }
}

// Judges the whole of out_ and leaves line_start_ alone, so WaitForLine can still offer the same
// lines.
bool LiveTool::WaitForOutput(const std::function<bool(const std::string&)>& done,
                             std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  while (!done(out_)) {
    if (Clock::now() >= deadline || !ReadSome(20)) return done(out_);
  }
  return true;
}

void LiveTool::Signal(int signal_number) {
  if (!status_) kill(pid_, signal_number);
}

// The signals sent to the process as a whole that it has not yet taken, from /proc; all of them
// when that cannot be read, so that a wait for none ends only at its bound.
unsigned long long LiveTool::PendingSignals() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The field is a hexadecimal mask with signal n at bit n-1: a waiting SIGINT (2) reads as 2.
    if (line.rfind("ShdPnd:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return ~0ull;
}

bool LiveTool::WaitForSignalsTaken(std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  while (!status_ && PendingSignals() != 0) {
    if (Clock::now() >= deadline) return false;
    // After the end of output ReadSome returns at once, and the sleep keeps this loop from
    // spinning.
    if (!ReadSome(10)) usleep(10'000);
  }
  return true;
}

void LiveTool::Resize(unsigned short columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  // The size is set before the signal, so a handler that asks for the width gets the new one.
  ioctl(out_fd_, TIOCSWINSZ, &size);
  // The program is not in the terminal's session, so the terminal's own signal would not reach it.
  Signal(SIGWINCH);
}

void LiveTool::CloseOutput() {
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
}

void LiveTool::PauseTerminal(bool paused) {
  // Does nothing for a pipe, or once WaitForExit has closed the descriptor.
  if (terminal_fd_ >= 0) tcflow(terminal_fd_, paused ? TCOOFF : TCOON);
}

std::optional<int> LiveTool::WaitForExit(std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  while (!status_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // An exit with 3 gives 3, and an end by SIGTERM (15) gives -15.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      // The terminal's last other holder: what the program left is read to its end.
      if (terminal_fd_ >= 0) close(terminal_fd_);
      terminal_fd_ = -1;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    if (!ReadSome(10)) usleep(10'000);
  }
  // ReadSome(0) is also true when nothing is waiting, so the poll ends the loop if another process
  // still holds the output open.
  while (ReadSome(0) && out_fd_ >= 0) {
    pollfd ready{out_fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) break;
  }
  return status_;
}

std::string LiveTool::Err() const { return ReadWhole(err_path_); }
