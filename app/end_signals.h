// SIGTERM, SIGHUP (the terminal that started the tuner has gone) and SIGINT end the tuner as its
// close box does: the recording is stopped and the device closed, and the program ends with 0
// rather than dying mid-recording. The handler only writes a byte to a pipe; the window's own
// thread reads it and does the closing.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class EndSignalWatch {
 public:
  // on_end runs on the thread that made the watch, once for each signal that comes.
  explicit EndSignalWatch(std::function<void()> on_end);
  ~EndSignalWatch();  // the signals end the program as before
  EndSignalWatch(const EndSignalWatch&) = delete;
  EndSignalWatch& operator=(const EndSignalWatch&) = delete;

  bool Watching() const { return notifier_ != nullptr; }

 private:
  std::function<void()> on_end_;
  std::unique_ptr<QSocketNotifier> notifier_;
};
