// The built program under a real X server: when another client destroys its window, it stops
// recording and ends with 0 instead of running on without a window.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "wait_until.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The conditions below run programs (pactl, xdotool): asked every so often, not at once again.
constexpr auto kEvery = 100ms;

// Standard output of a shell command, trimmed of its last newline.
std::string Output(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    pclose(pipe);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The recording streams the audio server holds for process `pid`.
int RecordingStreams(pid_t pid) {
  const std::string count = Output(
      "pactl list source-outputs 2>/dev/null | grep -c "
      "'application.process.id = \"" +
      std::to_string(pid) + "\"'");
  return count.empty() ? -1 : std::stoi(count);
}

class Program {
 public:
  Program() {
    char* argv[] = {const_cast<char*>(SONIMET_PATH), nullptr};
    if (posix_spawn(&pid_, SONIMET_PATH, nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t Pid() const { return pid_; }
  // The exit status once it has ended, or nothing while it runs.
  std::optional<int> Status() {
    if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    if (!exited_) return std::nullopt;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

TEST(WindowDestroyed, TheProgramStopsAndEndsWithZero) {
  if (Output("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  for (const bool recording : {false, true}) {
    SCOPED_TRACE(recording ? "while recording" : "idle");
    Program program;
    ASSERT_GT(program.Pid(), 0);
    std::string window;
    ASSERT_TRUE(WaitUntil(
        [&] {
          window = Output("xdotool search --onlyvisible --pid " + std::to_string(program.Pid()) +
                          " 2>/dev/null | head -n 1");
          return !window.empty();
        },
        30s, kEvery))
        << "the window never showed";
    if (recording) {
      // Start is the button at 384, 192 of 73 x 25.
      Output("xdotool mousemove --window " + window + " 420 204 click 1");
      ASSERT_TRUE(WaitUntil([&] { return RecordingStreams(program.Pid()) == 1; }, 30s, kEvery))
          << "Start never recorded";
    }
    Output("xdotool windowclose " + window);
    ASSERT_TRUE(WaitUntil([&] { return program.Status().has_value(); }, 30s, kEvery))
        << "still running after its window was destroyed";
    EXPECT_EQ(program.Status(), 0);
    EXPECT_EQ(RecordingStreams(program.Pid()), 0);
  }
}

}  // namespace
