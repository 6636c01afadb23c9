#include "output_writer.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// Wakes the writer out of a write that blocks on a reader that does not read, once it is told
// to give up: a signal of its own, whose handler does nothing, installed without SA_RESTART.
int WakeSignal() { return SIGRTMIN; }

void Ignore(int) {}

void InstallWakeHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_handler = Ignore;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(WakeSignal(), &action, nullptr);
  });
}

constexpr auto kWakeInterval = std::chrono::milliseconds(50);

}  // namespace

OutputWriter::OutputWriter(int fd, int message_fd, std::size_t most_queued,
                           std::function<void(int)> on_failure)
    : fd_(fd), message_fd_(message_fd), most_queued_(most_queued),
      on_failure_(std::move(on_failure)) {
  InstallWakeHandler();
  thread_ = std::thread([this] { Run(); });
}

OutputWriter::~OutputWriter() { GiveUp(); }

bool OutputWriter::Push(std::string text) {
  const std::lock_guard lock(mutex_);
  if (failed_ || give_up_) return true;  // the run is ending: nothing more is wanted
  if (readings_queued_ >= most_queued_) {
    ++dropped_;
    return false;
  }
  queue_.push_back(Item{std::move(text), false, true});
  ++readings_queued_;
  changed_.notify_all();
  return true;
}

void OutputWriter::PushLast(std::string text) {
  const std::lock_guard lock(mutex_);
  if (failed_ || give_up_ || text.empty()) return;
  queue_.push_back(Item{std::move(text), false, false});
  changed_.notify_all();
}

void OutputWriter::PushMessage(std::string text) {
  const std::lock_guard lock(mutex_);
  if (give_up_ || text.empty()) return;
  queue_.push_back(Item{std::move(text), true, false});
  changed_.notify_all();
}

bool OutputWriter::Full() const {
  const std::lock_guard lock(mutex_);
  return readings_queued_ >= most_queued_;
}

std::size_t OutputWriter::Dropped() const {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

std::size_t OutputWriter::Queued() const {
  const std::lock_guard lock(mutex_);
  return readings_queued_;
}

bool OutputWriter::LineOpen() const {
  const std::lock_guard lock(mutex_);
  return line_open_;
}

void OutputWriter::Run() {
  // The writer's own signal reaches this thread only.
  sigset_t wake;
  sigemptyset(&wake);
  sigaddset(&wake, WakeSignal());
  pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return give_up_ || !queue_.empty(); });
    if (give_up_) return;
    Item item = std::move(queue_.front());
    queue_.pop_front();
    if (item.reading) --readings_queued_;
    // After a failed write to the output only messages are still written.
    if (failed_ && !item.message) continue;
    writing_ = true;
    writing_reading_ = item.reading;
    lock.unlock();
    const bool written = WriteAll(item.message ? message_fd_ : fd_, item.text);
    lock.lock();
    writing_ = false;
    writing_reading_ = false;
    changed_.notify_all();
    if (!written && give_up_) return;
  }
}

bool OutputWriter::WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written >= 0) {
      done += static_cast<std::size_t>(written);
      const std::lock_guard lock(mutex_);
      bytes_taken_ += static_cast<std::uint64_t>(written);
      if (fd == fd_ && written > 0) line_open_ = text[done - 1] != '\n';
      changed_.notify_all();
      continue;
    }
    const int error = errno;
    {
      const std::lock_guard lock(mutex_);
      if (give_up_) return false;
      if (error == EINTR) continue;
      // A message that cannot be written has nowhere else to go; the output's failure ends it.
      if (fd != fd_) return false;
      failed_ = true;
    }
    on_failure_(error);
    return false;
  }
  return true;
}

std::size_t OutputWriter::Finish(std::chrono::milliseconds idle) {
  std::unique_lock lock(mutex_);
  std::uint64_t taken = bytes_taken_;
  auto last_taken = std::chrono::steady_clock::now();
  for (;;) {
    if (queue_.empty() && !writing_) break;
    if (failed_ && std::none_of(queue_.begin(), queue_.end(),
                                [](const Item& item) { return item.message; })) {
      break;
    }
    changed_.wait_for(lock, kWakeInterval);
    const auto now = std::chrono::steady_clock::now();
    if (bytes_taken_ != taken) {
      taken = bytes_taken_;
      last_taken = now;
    } else if (now - last_taken >= idle) {
      break;
    }
  }
  const std::size_t left = failed_ ? 0 : readings_queued_ + (writing_reading_ ? 1 : 0);
  lock.unlock();
  GiveUp();
  return left;
}
void OutputWriter::GiveUp() {
  {
    const std::lock_guard lock(mutex_);
    give_up_ = true;
    changed_.notify_all();
  }
  if (!thread_.joinable()) return;
  // A write blocked on a reader that does not read is interrupted until the thread has gone.
  const pthread_t writer = thread_.native_handle();
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (!writing_) break;
    }
    pthread_kill(writer, WakeSignal());
    std::this_thread::sleep_for(kWakeInterval);
  }
  thread_.join();
}
