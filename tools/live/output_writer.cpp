#include "output_writer.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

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

OutputWriter::OutputWriter(int fd, std::size_t most_queued, std::function<void(int)> on_failure)
    : fd_(fd), most_queued_(most_queued), on_failure_(std::move(on_failure)) {
  InstallWakeHandler();
  thread_ = std::thread([this] { Run(); });
}

OutputWriter::~OutputWriter() { GiveUp(); }

bool OutputWriter::Push(std::string text) {
  const std::lock_guard lock(mutex_);
  if (failed_ || give_up_) return true;  // the run is ending: nothing more is wanted
  if (queue_.size() >= most_queued_) {
    ++dropped_;
    return false;
  }
  queue_.push_back(std::move(text));
  changed_.notify_all();
  return true;
}

void OutputWriter::PushLast(std::string text) {
  const std::lock_guard lock(mutex_);
  if (failed_ || give_up_) return;
  queue_.push_back(std::move(text));
  changed_.notify_all();
}

bool OutputWriter::Full() const {
  const std::lock_guard lock(mutex_);
  return queue_.size() >= most_queued_;
}

std::size_t OutputWriter::Dropped() const {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

std::size_t OutputWriter::Queued() const {
  const std::lock_guard lock(mutex_);
  return queue_.size();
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
    std::string text = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    const bool written = WriteAll(text);
    lock.lock();
    writing_ = false;
    changed_.notify_all();
    if (!written) return;
  }
}

bool OutputWriter::WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd_, text.data() + done, text.size() - done);
    if (written >= 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    const int error = errno;
    {
      const std::lock_guard lock(mutex_);
      if (give_up_) return false;
      if (error == EINTR) continue;
      failed_ = true;
    }
    on_failure_(error);
    return false;
  }
  return true;
}

std::size_t OutputWriter::Finish(int interrupt) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (failed_) break;
    if (queue_.empty() && !writing_) break;
    lock.unlock();
    pollfd signalled{interrupt, POLLIN, 0};
    const bool interrupted = poll(&signalled, 1, static_cast<int>(kWakeInterval.count())) > 0;
    lock.lock();
    if (interrupted) break;
    changed_.wait_for(lock, kWakeInterval);
  }
  const std::size_t left = failed_ ? 0 : queue_.size() + (writing_ ? 1 : 0);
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
