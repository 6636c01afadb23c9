// SIGTERM, SIGHUP and SIGINT close the tuner as its close box does: the recording stops, the
// device is closed, and the built program ends with 0 instead of dying by the signal.
#include "end_signals.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <fstream>
#include <string>

#include "wait_until.h"
#include "window_fixture.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr auto kBound = 20s;  // only tells a slow answer from none

class EndSignalsTest : public WindowTest {};

TEST_F(EndSignalsTest, EachEndingSignalClosesTheWindowAndStopsTheRecording) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal_number));
    bool ended = false;
    const EndSignalWatch watch([&] {
      form.close();
      ended = true;
    });
    ASSERT_TRUE(watch.Watching());
    form.show();
    form.Button1->click();
    ASSERT_EQ(form.Capture().Capturing, 1);
    ASSERT_EQ(wave.OpenDevices(), 1);
    ASSERT_EQ(raise(signal_number), 0);
    ASSERT_TRUE(WaitUntil([&] { return ended; }, kBound));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Capture().Capturing, 0);
    EXPECT_EQ(wave.OpenDevices(), 0);
  }
}

// The signals the process catches, from /proc.
unsigned long long CaughtSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

TEST(EndSignalsProgram, TheTunerEndsWithZeroOnEachEndingSignal) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal_number));
    char* argv[] = {const_cast<char*>(SONIMET_PATH), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, SONIMET_PATH, nullptr, nullptr, argv, environ), 0);
    // Sent once the window is up and the program takes the signal.
    const unsigned long long bit = 1ULL << (signal_number - 1);
    const bool ready = WaitUntil([&] { return (CaughtSignals(pid) & bit) != 0; }, kBound, 20ms);
    kill(pid, ready ? signal_number : SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(ready) << "the program never took the signal";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
