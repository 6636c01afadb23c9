// --live's output thread: a reader that pauses loses nothing the queue can hold, in order; what
// does not fit is counted; a reader that never reads again does not hold the end of the run.
#include "output_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "wait_until.h"

namespace {

using namespace std::chrono_literals;

// Bounds only tell a slow answer from none.
constexpr auto kBound = 10s;

// A pipe of one page, so that a reader that does not read stops the writer after a few lines.
struct SmallPipe {
  int ends[2] = {-1, -1};
  SmallPipe() {
    if (pipe2(ends, O_CLOEXEC) == 0) fcntl(ends[1], F_SETPIPE_SZ, 4096);
  }
  ~SmallPipe() {
    for (const int fd : ends) {
      if (fd >= 0) close(fd);
    }
  }
  // Fills what the pipe holds, as output nobody has read yet; answers how much that was.
  std::string Fill() const {
    const int flags = fcntl(ends[1], F_GETFL);
    fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
    std::string filled;
    const std::string line(64, '-');
    for (ssize_t n; (n = write(ends[1], line.data(), line.size())) > 0;) {
      filled.append(line, 0, static_cast<std::size_t>(n));
    }
    fcntl(ends[1], F_SETFL, flags);
    return filled;
  }
  // Reads until `bytes` have come or the bound passes.
  std::string Read(std::size_t bytes) const {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    char buffer[4096];
    while (got.size() < bytes && std::chrono::steady_clock::now() < deadline) {
      pollfd readable{ends[0], POLLIN, 0};
      if (poll(&readable, 1, 100) <= 0) continue;
      const ssize_t n = read(ends[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
};

std::string Reading(int i) {
  return "{\"Block\":" + std::to_string(i) + ",\"Text\":\"" + std::string(90, 'x') + "\"}\n";
}

TEST(OutputWriter, APausedReaderGetsEveryReadingInOrderOnceItReads) {
  SmallPipe pipe;
  OutputWriter writer(pipe.ends[1], 1000, [](int) {});
  std::string expected;
  // Far more than the pipe holds: the writer waits on the reader while the queue takes the rest.
  for (int i = 0; i < 400; ++i) {
    EXPECT_TRUE(writer.Push(Reading(i)));
    expected += Reading(i);
  }
  EXPECT_EQ(writer.Dropped(), 0u);
  EXPECT_EQ(pipe.Read(expected.size()), expected);
  int interrupt[2];
  ASSERT_EQ(pipe2(interrupt, O_CLOEXEC), 0);
  EXPECT_EQ(writer.Finish(interrupt[0]), 0u);
  for (const int fd : interrupt) close(fd);
}

TEST(OutputWriter, ReadingsBeyondTheBoundAreDroppedAndCountedTheRestKeptInOrder) {
  SmallPipe pipe;
  const std::string unread = pipe.Fill();
  constexpr int kBoundReadings = 5;
  OutputWriter writer(pipe.ends[1], kBoundReadings, [](int) {});
  // The writer takes the first and waits on the full pipe; the bound's worth more fit in the
  // queue, and the rest are dropped.
  ASSERT_TRUE(writer.Push(Reading(0)));
  ASSERT_TRUE(WaitUntil([&] { return writer.Queued() == 0; }, kBound));
  std::string kept = Reading(0);
  for (int i = 1; i <= kBoundReadings; ++i) {
    EXPECT_TRUE(writer.Push(Reading(i)));
    kept += Reading(i);
  }
  for (int i = 0; i < 21; ++i) EXPECT_FALSE(writer.Push(Reading(100 + i)));
  EXPECT_EQ(writer.Dropped(), 21u);
  // Once read, everything kept comes out in order, none of the dropped.
  std::string read;
  std::thread reader([&] { read = pipe.Read(unread.size() + kept.size() + 1); });
  int interrupt[2];
  ASSERT_EQ(pipe2(interrupt, O_CLOEXEC), 0);
  EXPECT_EQ(writer.Finish(interrupt[0]), 0u);
  close(pipe.ends[1]);
  pipe.ends[1] = -1;
  reader.join();
  for (const int fd : interrupt) close(fd);
  EXPECT_EQ(read, unread + kept);
}

TEST(OutputWriter, AReaderThatNeverReadsAgainDoesNotHoldTheEnd) {
  SmallPipe pipe;
  pipe.Fill();
  OutputWriter writer(pipe.ends[1], 100, [](int) {});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer.Push(Reading(i)));
  int interrupt[2];
  ASSERT_EQ(pipe2(interrupt, O_CLOEXEC), 0);
  ASSERT_EQ(write(interrupt[1], "x", 1), 1);  // a signal came
  EXPECT_EQ(writer.Finish(interrupt[0]), 3u) << "the one being written counts as unwritten";
  for (const int fd : interrupt) close(fd);
}

TEST(OutputWriter, AReaderThatGoesIsToldOnce) {
  SmallPipe pipe;
  std::atomic<int> failures = 0, last_error = 0;
  OutputWriter writer(pipe.ends[1], 100, [&](int error) {
    last_error = error;
    ++failures;
  });
  close(pipe.ends[0]);
  pipe.ends[0] = -1;
  // SIGPIPE is ignored by the program; so it is here.
  signal(SIGPIPE, SIG_IGN);
  for (int i = 0; i < 3; ++i) writer.Push(Reading(i));
  ASSERT_TRUE(WaitUntil([&] { return failures.load() > 0; }, kBound));
  EXPECT_EQ(last_error.load(), EPIPE);
  writer.Push(Reading(9));
  int interrupt[2];
  ASSERT_EQ(pipe2(interrupt, O_CLOEXEC), 0);
  EXPECT_EQ(writer.Finish(interrupt[0]), 0u);
  for (const int fd : interrupt) close(fd);
  EXPECT_EQ(failures.load(), 1);
}

}  // namespace
