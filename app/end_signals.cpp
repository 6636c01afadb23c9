/*
 * Carries end signals from the handler to the event loop through a pipe that all watches in the
 * process share.
 */
#include "end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

int signal_pipe[2] = {-1, -1};

void OnEndSignal(int signal_number) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved_errno = errno;
  const char byte = static_cast<char>(signal_number);
  [[maybe_unused]] const ssize_t written = write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

void SetHandlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a signal must not make a call of the window's fail
  for (const int signal_number : kEndSignals) sigaction(signal_number, &action, nullptr);
}

}  // namespace

EndSignalWatch::EndSignalWatch(std::function<void()> on_end) : on_end_(std::move(on_end)) {
  // The pipe outlives a watch and is reused by the next. Non-blocking ends lets the drain loop
  // finish and keep the handler from stalling.
  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    char drained[16];
    while (read(signal_pipe[0], drained, sizeof drained) > 0) {
    }
    on_end_();
  });
  // Installed last, when the pipe exists.
  SetHandlers(OnEndSignal);
}

EndSignalWatch::~EndSignalWatch() {
  // Without a pipe no handler was set.
  if (notifier_) SetHandlers(SIG_DFL);
}
