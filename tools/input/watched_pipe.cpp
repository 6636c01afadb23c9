#include "watched_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// Headers that start within this many bytes are checked; a data chunk after more than this
// (behind a large JUNK or picture chunk) goes unchecked, as libsndfile's own check would.
constexpr std::size_t kKeptBytes = 1 << 18;

// The first bytes of a stream as a file of the stream's whole length; a read past what was
// kept says so instead of claiming the file ends there.
class FirstBytes : public FileBytes {
 public:
  FirstBytes(const std::vector<unsigned char>& kept, std::uint64_t size)
      : kept_(kept), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override {
    if (offset > size_ || out.size() > size_ - offset) return false;
    if (offset > kept_.size() || out.size() > kept_.size() - offset) {
      beyond_ = true;
      return false;
    }
    if (!out.empty()) std::memcpy(out.data(), kept_.data() + offset, out.size());
    return true;
  }
  bool Beyond() const { return beyond_; }

 private:
  const std::vector<unsigned char>& kept_;
  std::uint64_t size_;
  mutable bool beyond_ = false;
};

// Waits until `fd` is ready for `events` or the stop pipe is written to; false when stopped.
bool WaitFor(int fd, short events, int stop) {
  std::array<pollfd, 2> fds{{{fd, events, 0}, {stop, POLLIN, 0}}};
  while (poll(fds.data(), fds.size(), -1) < 0) {
    if (errno != EINTR) return false;
  }
  return fds[1].revents == 0;
}

}  // namespace

WatchedPipe::WatchedPipe(int fd) : source_(fd) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_) != 0) return;
  if (pipe2(stop_, O_CLOEXEC) != 0) return;
  try {
    thread_ = std::thread([this] { Pass(); });
  } catch (const std::system_error&) {
  }
}

WatchedPipe::~WatchedPipe() {
  if (thread_.joinable()) {
    [[maybe_unused]] const ssize_t written = write(stop_[1], "x", 1);
    thread_.join();
  }
  for (const int fd : {sockets_[0], sockets_[1], stop_[0], stop_[1]}) {
    if (fd >= 0) close(fd);
  }
}

void WatchedPipe::Pass() {
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    if (!WaitFor(source_, POLLIN, stop_[0])) break;
    const ssize_t got = read(source_, buffer.data(), buffer.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      const std::lock_guard lock(mutex_);
      ended_ = true;
      if (got < 0) read_error_ = std::strerror(errno);
      break;
    }
    const auto count = static_cast<std::size_t>(got);
    Note(buffer.data(), count);
    if (!SendAll(buffer.data(), count)) break;
  }
  // The reader sees the end only after the facts above are set.
  shutdown(sockets_[1], SHUT_WR);
}

void WatchedPipe::Note(const unsigned char* bytes, std::size_t count) {
  const std::lock_guard lock(mutex_);
  if (first_bytes_.size() < kKeptBytes) {
    first_bytes_.insert(first_bytes_.end(), bytes,
                        bytes + std::min(count, kKeptBytes - first_bytes_.size()));
  }
  total_ += count;
  ogg_.Feed({bytes, count});
}

bool WatchedPipe::SendAll(const unsigned char* bytes, std::size_t count) const {
  while (count > 0) {
    if (!WaitFor(sockets_[1], POLLOUT, stop_[0])) return false;
    const ssize_t sent = send(sockets_[1], bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;  // the reader has gone
    }
    bytes += sent;
    count -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool WatchedPipe::Drained() const {
  {
    const std::lock_guard lock(mutex_);
    if (!ended_) return false;
  }
  int unread = 0;
  return ioctl(sockets_[0], FIONREAD, &unread) == 0 && unread == 0;
}

HeaderFacts WatchedPipe::Header() const {
  const std::lock_guard lock(mutex_);
  return ReadHeader(FirstBytes(first_bytes_, first_bytes_.size()));
}

std::vector<unsigned char> WatchedPipe::KeptBytes() const {
  const std::lock_guard lock(mutex_);
  return first_bytes_;
}

std::uint64_t WatchedPipe::Total() const {
  const std::lock_guard lock(mutex_);
  return total_;
}

std::string WatchedPipe::Fault() const {
  const std::lock_guard lock(mutex_);
  if (!ended_) return {};
  if (!read_error_.empty()) return "read error: " + read_error_;
  const FirstBytes stream(first_bytes_, total_);
  const HeaderFacts facts = ReadHeader(stream);
  if (stream.Beyond()) return {};
  std::string cause = LengthCut(facts.Length, total_);
  if (cause.empty() && facts.Format == "Ogg") cause = ogg_.CutAt();
  return cause.empty() ? std::string() : TruncatedText(facts.Format, cause);
}
