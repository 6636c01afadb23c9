// sonimet-analyse --live run in the background as a user would run it: its standard output read
// as it comes (through a pipe, or a pseudo-terminal when it should believe it is on a terminal),
// signals sent to it, and its end awaited with a bound.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LiveTool {
 public:
  // kSmallPipe: a pipe of one page, which a reader that stops reading fills after a few lines.
  // kTerminalWithErrors: standard error goes to the terminal too, as in a shell, and so into
  // Out() where it lands among the lines.
  enum class Output { kPipe, kTerminal, kSmallPipe, kTerminalWithErrors };
  // name and value; no value removes the variable
  using EnvChange = std::pair<std::string, std::optional<std::string>>;

  // A terminal is `columns` wide. `program`: the built sonimet-analyse unless another build of it
  // is named.
  LiveTool(const std::vector<std::string>& args, const std::vector<EnvChange>& env = {},
           Output output = Output::kPipe, unsigned short columns = 100,
           const std::string& program = SONIMET_ANALYSE_PATH);
  ~LiveTool();  // a program still running is killed
  LiveTool(const LiveTool&) = delete;
  LiveTool& operator=(const LiveTool&) = delete;

  // Reads output until a whole line satisfies match or the bound passes; answers that line.
  std::optional<std::string> WaitForLine(const std::function<bool(const std::string&)>& match,
                                         std::chrono::milliseconds bound);
  // Reads output until everything read so far satisfies done or the bound passes; answers done.
  bool WaitForOutput(const std::function<bool(const std::string&)>& done,
                     std::chrono::milliseconds bound);
  void Signal(int signal_number);
  // Waits until no signal sent to the program waits for it any more (each was taken by a handler
  // or a signal wait), reading output meanwhile; false when some still waits at the bound.
  bool WaitForSignalsTaken(std::chrono::milliseconds bound);
  // The terminal takes a new width and tells the program, as a terminal window does.
  void Resize(unsigned short columns);
  void CloseOutput();  // as a reader that goes away (`| head`)
  // The terminal stops taking output, as after Ctrl-S, or takes it again, as after Ctrl-Q: the
  // program's writes wait meanwhile.
  void PauseTerminal(bool paused);

  // The exit status (the signal number, negated, when it did not exit); nothing when the program
  // is still running at the bound. Output is read meanwhile, so the program never blocks on it.
  std::optional<int> WaitForExit(std::chrono::milliseconds bound);

  const std::string& Out() const { return out_; }  // everything read so far
  std::string Err() const;                         // its standard error so far

 private:
  bool ReadSome(int timeout_ms);  // false at the end of the output
  unsigned long long PendingSignals() const;

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int terminal_fd_ = -1;  // the program's side of the terminal, for its flow control
  std::string err_path_;
  std::string dir_;
  std::string out_;
  std::size_t line_start_ = 0;  // where the first line not yet offered to WaitForLine begins
  std::optional<int> status_;
};
