// The audio server's backend against real PulseAudio servers: the private test server playing a
// tone, no server at all, a server that never answers, and a server that dies while recording
// (a second server of the test's own, so the shared one survives).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "own_server.h"
#include "scoped_env.h"
#include "silent_server.h"
#include "wave_test_support.h"

namespace {

using namespace std::chrono_literals;

// Rising zero crossings with a small hysteresis band, so noise near zero is not counted.
int RisingCrossings(const std::int16_t* samples, int count) {
  constexpr int kBand = 1000;
  int crossings = 0;
  bool low = false;
  for (int i = 0; i < count; ++i) {
    if (samples[i] < -kBand) low = true;
    if (low && samples[i] > kBand) ++crossings, low = false;
  }
  return crossings;
}

int Peak(const std::int16_t* samples, int count) {
  int peak = 0;
  for (int i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  return peak;
}

class Recording : public ::testing::Test {
 protected:
  MMRESULT Open() {
    const WAVEFORMATEX format = RecordingFormat();
    QElapsedTimer timer;
    timer.start();
    const MMRESULT result =
        waveInOpen(&handle, WAVE_MAPPER, &format, window.Callback(), 0, CALLBACK_WINDOW);
    open_ms = timer.elapsed();
    RecordProperty("open_ms", std::to_string(open_ms));
    return result;
  }
  void Queue(int i) {
    buffers.Arm(i);
    ASSERT_EQ(buffers.Queue(handle, i), MMSYSERR_NOERROR);
  }
  bool WaitForMessages(std::size_t count) {
    return WaitUntil([&] { return window.messages.size() >= count; }, 5s);
  }
  // Opens the server PULSE_SERVER names, queues both buffers, starts and waits for `blocks`.
  void RecordFromBothBuffers(std::size_t blocks) {
    ASSERT_EQ(Open(), MMSYSERR_NOERROR) << ErrorText(MMSYSERR_NODEVICE);
    Queue(0);
    Queue(1);
    ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitForMessages(blocks)) << "recording from the server";
  }

  MessageWindow window;
  BlockBuffers buffers;
  HWAVEIN handle = nullptr;
  qint64 open_ms = 0;
};

// How far samples stray from a pure sine of freq: the largest |s[n+1] - 2 cos(w) s[n] + s[n-1]|.
double WorstSineResidual(const std::vector<std::int16_t>& s, double freq) {
  const double two_cos = 2.0 * std::cos(2.0 * M_PI * freq / 44100.0);
  double worst = 0.0;
  for (std::size_t n = 1; n + 1 < s.size(); ++n) {
    worst = std::max(worst, std::abs(s[n + 1] - two_cos * s[n] + s[n - 1]));
  }
  return worst;
}

// The tone fills the block from its first samples to its last (it may start in mid-block).
bool ToneThroughout(const std::int16_t* samples, int count) {
  constexpr int kEdge = 256;
  constexpr int kHeard = 12000;
  return Peak(samples, kEdge) > kHeard && Peak(samples + count - kEdge, kEdge) > kHeard;
}

TEST_F(Recording, RecordsATonePlayedIntoTheDefaultSource) {
  if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the private_pulse fixture";
  ASSERT_EQ(PulseScript("play 440 0.5"), 0);
  ASSERT_EQ(Open(), MMSYSERR_NOERROR) << ErrorText(MMSYSERR_NODEVICE);
  Queue(0);
  Queue(1);
  QElapsedTimer timer;
  timer.start();
  ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitForMessages(1)) << "no buffer came back within 5 s";
  std::printf("first block after %lld ms\n", static_cast<long long>(timer.elapsed()));

  // Circulate the two buffers, as the capture cycle does, until a whole block holds the tone.
  constexpr int kSamples = kBlockBytes / 2;
  std::size_t n = 0;  // message being looked at; it is for buffer n % 2
  for (;; ++n) {
    ASSERT_TRUE(WaitForMessages(n + 1)) << "buffers stopped coming back";
    ASSERT_EQ(window.messages[n].LParam, buffers.Address(n % 2)) << "in the order queued, " << n;
    if (ToneThroughout(buffers.Samples(n % 2), kSamples)) break;
    ASSERT_LT(n, 50u) << "the tone was not heard within 50 blocks";
    Queue(n % 2);
  }
  ASSERT_TRUE(WaitForMessages(n + 2));
  const int first = n % 2, second = 1 - first;
  for (int i : {first, second}) {
    SCOPED_TRACE(i);
    const TMessage& message = window.messages[i == first ? n : n + 1];
    EXPECT_EQ(message.Msg, MM_WIM_DATA);
    EXPECT_EQ(message.WParam, reinterpret_cast<std::uintptr_t>(handle));
    EXPECT_EQ(message.LParam, buffers.Address(i));
    EXPECT_EQ(buffers.headers[static_cast<std::size_t>(i)].dwBytesRecorded, kBlockBytes);
    EXPECT_EQ(buffers.headers[static_cast<std::size_t>(i)].dwFlags, WHDR_PREPARED | WHDR_DONE);
    // 4096 samples of 440 Hz at 44100 Hz hold 40.9 periods; amplitude 0.5 of full scale.
    EXPECT_NEAR(RisingCrossings(buffers.Samples(i), kSamples), 41, 1);
    EXPECT_NEAR(Peak(buffers.Samples(i), kSamples), 16384, 500);
  }
  // Blocks follow one another without a gap: across both, every sample continues the sine of the
  // two before it (s[n+1] = 2 cos(w) s[n] - s[n-1]); a gap or a repeat at the seam breaks that.
  std::vector<std::int16_t> both(buffers.Samples(first), buffers.Samples(first) + kSamples);
  both.insert(both.end(), buffers.Samples(second), buffers.Samples(second) + kSamples);
  EXPECT_LT(WorstSineResidual(both, 440.0), 64.0) << "out of a peak of 16384";

  Queue(0);
  Queue(1);
  window.messages.clear();
  ASSERT_EQ(waveInReset(handle), MMSYSERR_NOERROR);
  for (const WAVEHDR& header : buffers.headers) {
    EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE) << "handed back at once";
  }
  EXPECT_EQ(waveInUnprepareHeader(handle, &buffers.headers[0], kHeaderSize), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInUnprepareHeader(handle, &buffers.headers[1], kHeaderSize), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
  DeliverPostedEvents();
  EXPECT_EQ(window.messages.size(), 2u) << "one message for each buffer reset handed back";
  PulseScript("stop-tone");
}

TEST_F(Recording, OpenAgainAfterCloseRecordsAgain) {
  if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the private_pulse fixture";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    window.messages.clear();
    ASSERT_EQ(Open(), MMSYSERR_NOERROR) << ErrorText(MMSYSERR_NODEVICE);
    Queue(0);
    ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
  }
}

TEST_F(Recording, CloseRefusesWhileTheServerHoldsBuffers) {
  if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the private_pulse fixture";
  ASSERT_EQ(Open(), MMSYSERR_NOERROR) << ErrorText(MMSYSERR_NODEVICE);
  Queue(0);
  EXPECT_EQ(waveInClose(handle), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInReset(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
  DeliverPostedEvents();
}

TEST_F(Recording, NoServerFailsWithATextNamingTheCause) {
  ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/sonimet/native");
  EXPECT_EQ(Open(), MMSYSERR_NODEVICE);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(ErrorText(MMSYSERR_NODEVICE), "No audio server is running (Connection refused)");
  std::printf("open with no server failed after %lld ms\n", static_cast<long long>(open_ms));
}

// How long the open took is printed; the test's time limit in ctest catches a hang.
TEST_F(Recording, AServerThatNeverAnswersFailsSayingSo) {
  SilentServer silent;
  ASSERT_FALSE(silent.Address().empty()) << "could not make a listening socket under /tmp";
  ScopedEnv server("PULSE_SERVER", silent.Address());
  EXPECT_EQ(Open(), MMSYSERR_NODEVICE);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(ErrorText(MMSYSERR_NODEVICE).rfind("The audio server did not answer in time (", 0), 0u)
      << ErrorText(MMSYSERR_NODEVICE);
  std::printf("open against a silent server failed after %lld ms\n",
              static_cast<long long>(open_ms));
}

// A connection refused says what is known of the server: stopped (its socket takes no more
// connections, its queue full, as after a few tries against a SIGSTOP'd server) or not running
// (a socket file nobody listens on, as a crashed server leaves).
TEST_F(Recording, ARefusedConnectionSaysWhetherTheServerIsThere) {
  struct Case {
    const char* name;
    bool queue_full;  // else nobody listens
    const char* text;
  };
  for (const Case& c : {Case{"queue full", true, "The audio server is not answering (Connection refused)"},
                        Case{"nobody listens", false, "No audio server is running (Connection refused)"}}) {
    SCOPED_TRACE(c.name);
    SilentServer stopped;
    ASSERT_FALSE(stopped.Address().empty()) << "could not make a listening socket under /tmp";
    if (c.queue_full) {
      ASSERT_TRUE(stopped.FillQueue()) << "the kernel never refused a connection";
    } else {
      stopped.Deafen();
    }
    ScopedEnv server("PULSE_SERVER", stopped.Address());
    EXPECT_EQ(Open(), MMSYSERR_NODEVICE);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(ErrorText(MMSYSERR_NODEVICE), c.text);
  }
}

TEST_F(Recording, AServerStartedLaterIsFoundOnTheNextOpen) {
  OwnServer own;
  ScopedEnv server("PULSE_SERVER", own.Server());
  EXPECT_EQ(Open(), MMSYSERR_NODEVICE) << "not started yet";
  ASSERT_TRUE(own.Start()) << "could not start a second PulseAudio server";
  ASSERT_EQ(Open(), MMSYSERR_NOERROR) << ErrorText(MMSYSERR_NODEVICE);
  Queue(0);
  ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
  EXPECT_TRUE(WaitForMessages(1));
  EXPECT_EQ(waveInReset(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
  DeliverPostedEvents();
}

TEST_F(Recording, AServerWithoutARecordingDeviceFailsWithATextNamingTheCause) {
  OwnServer own;
  ASSERT_TRUE(own.Start("none")) << "could not start a second PulseAudio server";
  ScopedEnv server("PULSE_SERVER", own.Server());
  EXPECT_EQ(Open(), MMSYSERR_NODEVICE);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(ErrorText(MMSYSERR_NODEVICE).rfind("The audio server has no recording device (", 0), 0u)
      << ErrorText(MMSYSERR_NODEVICE);
}

class ServerFailure : public Recording, public ::testing::WithParamInterface<int> {};

TEST_P(ServerFailure, ResetAndCloseStillAnswerAndStartSaysWhy) {
  const int signal = GetParam();
  OwnServer own;
  ASSERT_TRUE(own.Start()) << "could not start a second PulseAudio server";
  ScopedEnv server("PULSE_SERVER", own.Server());
  ASSERT_NO_FATAL_FAILURE(RecordFromBothBuffers(2));
  Queue(0);
  Queue(1);

  own.Signal(signal);
  QElapsedTimer timer;
  timer.start();
  ASSERT_EQ(waveInReset(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(buffers.headers[0].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(buffers.headers[1].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(waveInUnprepareHeader(handle, &buffers.headers[0], kHeaderSize), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInUnprepareHeader(handle, &buffers.headers[1], kHeaderSize), MMSYSERR_NOERROR);
  if (signal == SIGKILL) {
    // Once the loss has reached the connection (at once, or a moment later), Start says why.
    const bool refused = WaitUntil(
        [&] {
          if (waveInStart(handle) == MMSYSERR_NODEVICE) return true;
          waveInReset(handle);
          return false;
        },
        5s);
    EXPECT_TRUE(refused) << "Start still succeeds with the server gone";
    EXPECT_EQ(
        ErrorText(MMSYSERR_NODEVICE).rfind("The connection to the audio server was lost (", 0), 0u)
        << ErrorText(MMSYSERR_NODEVICE);
  }
  EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
  std::printf("reset, unprepare and close after %s took %lld ms\n",
              signal == SIGKILL ? "SIGKILL" : "SIGSTOP", static_cast<long long>(timer.elapsed()));
  DeliverPostedEvents();
}

// The server kills the stream, or dies: the device hears of it at once, tells the window why in the
// user's words and hands both buffers back after that notice, with nothing asked of it.
struct Loss {
  const char* name;
  const char* text;
};

void PrintTo(const Loss& row, std::ostream* os) { *os << row.name; }

class StreamLoss : public Recording, public ::testing::WithParamInterface<Loss> {};

TEST_P(StreamLoss, TheWindowIsToldWhyAndGetsEveryBufferBack) {
  const Loss& row = GetParam();
  OwnServer own;
  ASSERT_TRUE(own.Start()) << "could not start a second PulseAudio server";
  ScopedEnv server("PULSE_SERVER", own.Server());
  ASSERT_NO_FATAL_FAILURE(RecordFromBothBuffers(1));
  Queue(0);
  window.messages.clear();
  window.texts.clear();

  if (std::string(row.name) == "ServerKilled") {
    own.Signal(SIGKILL);
  } else {
    // The recording device goes away (as a USB microphone unplugged): with the mono source gone
    // the stream moves to the sink's monitor, and with that gone too there is nowhere to go.
    const std::string pactl = "PULSE_SERVER=" + own.Server() + " pactl unload-module ";
    ASSERT_EQ(std::system((pactl + "module-remap-source && " + pactl + "module-null-sink").c_str()),
              0);
  }

  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const TMessage& message : window.messages) {
          if (message.Msg == MM_WIM_LOST) return true;
        }
        return false;
      },
      5s))
      << "no word of the loss";
  // Buffers filled before the loss may come first; the notice comes before the rest.
  std::size_t notice = 0;
  while (window.messages[notice].Msg != MM_WIM_LOST) ++notice;
  EXPECT_EQ(window.texts[notice], row.text);
  EXPECT_EQ(window.messages[notice].WParam, reinterpret_cast<std::uintptr_t>(handle));
  EXPECT_EQ(window.messages[notice].LParam, static_cast<std::intptr_t>(MMSYSERR_NODEVICE));
  ASSERT_TRUE(WaitForMessages(3));
  EXPECT_EQ(window.messages.size(), 3u) << "one notice and one message a buffer";
  for (const WAVEHDR& header : buffers.headers) {
    EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  }
  EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR) << "no buffer left in the device";
}

INSTANTIATE_TEST_SUITE_P(
    ByTheServer, StreamLoss,
    ::testing::Values(
        Loss{"ServerKilled", "The audio server stopped while recording (Connection terminated)"},
        Loss{"DeviceRemoved", "The audio server ended the recording (Entity killed)"}),
    [](const ::testing::TestParamInfo<Loss>& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(KilledOrHung, ServerFailure, ::testing::Values(SIGKILL, SIGSTOP),
                         [](const auto& param) {
                           return std::string(param.param == SIGKILL ? "Killed" : "Hung");
                         });

}  // namespace
