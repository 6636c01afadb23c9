// --live's output, written on a thread of its own. The recording hands each reading's text over
// and goes on at once: a reader that pauses (a pipe not read, a terminal stopped with Ctrl-S)
// delays no block and loses none, as long as the queue holds what it has not read yet. Readings
// that do not fit are counted, never lost unsaid.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// How many readings the queue holds: at least 10 minutes of them (6460 blocks of 4096 samples
// at 44,100 Hz). Defined apart from the code that uses it, so that a test build can link a
// small one.
extern const std::size_t kOutputQueueReadings;

class OutputWriter {
 public:
  // `fd` is written to; `on_failure` is called once, on the writer's thread, with the errno of
  // a write that failed (EPIPE when the reader has gone).
  OutputWriter(int fd, std::size_t most_queued, std::function<void(int)> on_failure);
  ~OutputWriter();  // gives up whatever is still queued
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Queues one reading's text; false, and the reading is counted as dropped, when the queue is
  // full.
  bool Push(std::string text);
  // Queues the run's last text (a summary, the end of a terminal line) whatever the bound.
  void PushLast(std::string text);
  bool Full() const;
  std::size_t Dropped() const;
  // Readings waiting, not counting one being written.
  std::size_t Queued() const;

  // Waits until all that is queued has been written or a write has failed; gives up when
  // `interrupt` becomes readable (a signal arrived). Answers how many readings were left
  // unwritten.
  std::size_t Finish(int interrupt);

 private:
  void Run();
  // Writes all of `text`; false when a write failed or the writer was told to give up.
  bool WriteAll(const std::string& text);
  void GiveUp();

  const int fd_;
  const std::size_t most_queued_;
  const std::function<void(int)> on_failure_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool writing_ = false;  // a reading taken off the queue is being written
  bool failed_ = false;
  bool give_up_ = false;
  std::size_t dropped_ = 0;

  std::thread thread_;  // last: it starts once everything it uses is ready
};
