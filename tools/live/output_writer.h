// --live's output, written on a thread of its own. The recording hands each reading's text over
// and goes on at once: a reader that pauses (a pipe not read, a terminal stopped with Ctrl-S)
// delays no block and loses none, as long as the queue holds what it has not read yet. Readings
// that do not fit are counted, never lost unsaid. Messages for standard error go through the same
// queue, so that on a terminal they come after the line they must not land on.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
  // `fd` is written to, `message_fd` gets the messages; `on_failure` is called once, on the
  // writer's thread, with the errno of a write to `fd` that failed (EPIPE when the reader has
  // gone).
  OutputWriter(int fd, int message_fd, std::size_t most_queued,
               std::function<void(int)> on_failure);
  ~OutputWriter();  // gives up whatever is still queued
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Queues one reading's text; false, and the reading is counted as dropped, when the queue is
  // full.
  bool Push(std::string text);
  // Queues text that is not a reading (a summary, the end or the redrawing of a terminal line)
  // whatever the bound.
  void PushLast(std::string text);
  // Queues a message for `message_fd`, written in turn with the output whatever the bound.
  void PushMessage(std::string text);
  bool Full() const;
  std::size_t Dropped() const;
  // Readings waiting, not counting one being written.
  std::size_t Queued() const;
  // What has been written to `fd` so far leaves a line unfinished.
  bool LineOpen() const;

  // Waits until all that is queued has been written or a write has failed, as long as the reader
  // keeps taking it: gives up once nothing at all has been taken for `idle`. Answers how many
  // readings were left unwritten.
  std::size_t Finish(std::chrono::milliseconds idle);

 private:
  struct Item {
    std::string text;
    bool message = false;  // for message_fd
    bool reading = false;  // counts as a reading when left unwritten
  };
  void Run();
  // Writes all of `text` to `fd`; false when a write failed or the writer was told to give up.
  bool WriteAll(int fd, const std::string& text);
  void GiveUp();

  const int fd_;
  const int message_fd_;
  const std::size_t most_queued_;
  const std::function<void(int)> on_failure_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  std::size_t readings_queued_ = 0;
  bool writing_ = false;          // an item taken off the queue is being written
  bool writing_reading_ = false;  // and it is a reading
  bool failed_ = false;
  bool give_up_ = false;
  bool line_open_ = false;
  std::uint64_t bytes_taken_ = 0;  // by either reader: the sign that the wait is worth it
  std::size_t dropped_ = 0;

  std::thread thread_;  // last: it starts once everything it uses is ready
};
