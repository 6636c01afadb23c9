// --live's output thread: a reader that pauses loses nothing the queue can hold, in order; what
// does not fit is counted; a reader that never reads again does not hold the end of the run, and
// one that keeps reading gets everything; messages keep their turn.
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
// How long the end waits on a reader that takes nothing, as --live waits.
constexpr auto kIdle = std::chrono::milliseconds(1000);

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
  OutputWriter writer(pipe.ends[1], -1, 1000, [](int) {});
  std::string expected;
  // Far more than the pipe holds: the writer waits on the reader while the queue takes the rest.
  for (int i = 0; i < 400; ++i) {
    EXPECT_TRUE(writer.Push(Reading(i)));
    expected += Reading(i);
  }
  EXPECT_EQ(writer.Dropped(), 0u);
  EXPECT_EQ(pipe.Read(expected.size()), expected);
  EXPECT_EQ(writer.Finish(kIdle), 0u);
}

TEST(OutputWriter, ReadingsBeyondTheBoundAreDroppedAndCountedTheRestKeptInOrder) {
  SmallPipe pipe;
  const std::string unread = pipe.Fill();
  constexpr int kBoundReadings = 5;
  OutputWriter writer(pipe.ends[1], -1, kBoundReadings, [](int) {});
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
  EXPECT_EQ(writer.Finish(kIdle), 0u);
  close(pipe.ends[1]);
  pipe.ends[1] = -1;
  reader.join();
  EXPECT_EQ(read, unread + kept);
}

TEST(OutputWriter, AReaderThatNeverReadsAgainDoesNotHoldTheEnd) {
  SmallPipe pipe;
  pipe.Fill();
  OutputWriter writer(pipe.ends[1], -1, 100, [](int) {});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer.Push(Reading(i)));
  writer.PushLast("a summary, which is no reading\n");
  EXPECT_EQ(writer.Finish(kIdle), 3u) << "the one being written counts as unwritten";
}

// A reader that reads slowly, pausing less than the idle bound each time, gets everything however
// long it takes in all: the end waits as long as the reader keeps taking lines.
TEST(OutputWriter, AReaderThatKeepsTakingLinesGetsThemAllAtTheEnd) {
  SmallPipe pipe;
  const std::string unread = pipe.Fill();
  OutputWriter writer(pipe.ends[1], -1, 100, [](int) {});
  std::string expected = unread;
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(writer.Push(Reading(i)));
    expected += Reading(i);
  }
  std::string read;
  std::thread reader([&] {
    char buffer[1024];
    // About 1 KB each 100 ms: some 2 s for all of it, twice the idle bound.
    while (read.size() < expected.size()) {
      std::this_thread::sleep_for(100ms);
      const ssize_t n = ::read(pipe.ends[0], buffer, sizeof buffer);
      if (n <= 0) break;
      read.append(buffer, static_cast<std::size_t>(n));
    }
  });
  EXPECT_EQ(writer.Finish(kIdle), 0u);
  reader.join();
  EXPECT_EQ(read, expected);
}

// Messages come in turn with the output, after the line written before them, on their own
// descriptor; a message still goes out after the output has failed.
TEST(OutputWriter, MessagesComeInTurnOnTheirOwnDescriptor) {
  SmallPipe out, messages;
  OutputWriter writer(out.ends[1], messages.ends[1], 100, [](int) {});
  ASSERT_TRUE(writer.Push("\r440.0 Hz  A"));
  EXPECT_TRUE(WaitUntil([&] { return writer.LineOpen(); }, kBound));
  writer.PushLast("\n");
  writer.PushMessage("sonimet-analyse: lost 1.7 s\n");
  writer.PushLast("\r440.0 Hz  A");
  EXPECT_EQ(writer.Finish(kIdle), 0u);
  EXPECT_TRUE(writer.LineOpen());
  EXPECT_EQ(out.Read(25), "\r440.0 Hz  A\n\r440.0 Hz  A");
  EXPECT_EQ(messages.Read(28), "sonimet-analyse: lost 1.7 s\n");
}

TEST(OutputWriter, AReaderThatGoesIsToldOnce) {
  SmallPipe pipe, messages;
  std::atomic<int> failures = 0, last_error = 0;
  OutputWriter writer(pipe.ends[1], messages.ends[1], 100, [&](int error) {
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
  writer.PushMessage("the reader has gone\n");
  EXPECT_EQ(writer.Finish(kIdle), 0u);
  EXPECT_EQ(failures.load(), 1);
  EXPECT_EQ(messages.Read(20), "the reader has gone\n");
}

}  // namespace
