// The block cycle over a scripted device: blocks reach the owner analysed, failures reach it in the
// right words and leave the right state, and a failed re-queue carries on out of step.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "capture_harness.h"
#include "scripted_wave.h"
#include "wave_audio.h"
#include "wave_test_support.h"

namespace {

constexpr const char* kReadFailed = "Failed to read block from device";
constexpr const char* kStartFailed = "Failed to start recording";
using Reason = CaptureFailure::Reason;

using testsig::BlockOf;
using testsig::Ramp;
using CaptureCycleTest = ScriptedCaptureTest;

TEST_F(CaptureCycleTest, StartArmsBothBuffersAndRecords) {
  capture().Start();

  EXPECT_TRUE(window.failures.empty());
  EXPECT_EQ(capture().Capturing, 1);
  EXPECT_EQ(capture().CurrentBuffer, 0);
  EXPECT_EQ(wave.OpenDevices(), 1);
  EXPECT_EQ(wave.Queued(), 2);
  for (int i = 0; i < kBufferCount; ++i) {
    SCOPED_TRACE(i);
    const WAVEHDR& header = capture().WaveHeaders[i];
    EXPECT_EQ(header.lpData, capture().SampleBuffers[i]);
    EXPECT_EQ(header.dwBufferLength, 8192u);
    EXPECT_EQ(header.dwUser, 0u);
    EXPECT_EQ(header.dwLoops, 0u);
  }
  EXPECT_EQ(CallNames(wave),
            (std::vector<std::string>{"waveInOpen", "waveInPrepareHeader", "waveInAddBuffer",
                                      "waveInPrepareHeader", "waveInAddBuffer", "waveInStart"}));
}

// A gap the device tells of (in bytes) reaches the owner in samples: only the recording's own
// device's, and only while it records.
TEST_F(CaptureCycleTest, DroppedSoundReachesTheOwnerInSamples) {
  const auto post = [this](std::uintptr_t device, std::intptr_t bytes) {
    TMessage message;
    message.Msg = MM_WIM_DROPPED;
    message.WParam = device;
    message.LParam = bytes;
    QCoreApplication::postEvent(capture().MessageTarget(), new WaveMessageEvent(message));
  };
  capture().Start();
  const auto own = reinterpret_cast<std::uintptr_t>(capture().WaveIn);
  post(own, 3200);
  post(own + 0x10, 500);  // another device's
  window.DeliverPosted();
  EXPECT_EQ(window.dropped, std::vector<std::int64_t>{1600});
  EXPECT_TRUE(window.shown.empty()) << "a gap is no block";
  capture().Stop();
  post(own, 800);
  window.DeliverPosted();
  EXPECT_EQ(window.dropped, std::vector<std::int64_t>{1600});
}

TEST_F(CaptureCycleTest, EachBlockIsShownAnalysedAndQueuedAgain) {
  const auto signal = testsig::SineSignal(440.0, 10000.0);
  wave.SetSignal(signal);
  capture().Start();

  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    CompleteBlock();
    ASSERT_EQ(window.shown.size(), static_cast<size_t>(k + 1));
    EXPECT_EQ(window.shown[static_cast<std::size_t>(k)].block, BlockOf(signal, k));
    EXPECT_NEAR(window.shown[static_cast<std::size_t>(k)].analysis.Frequency, 440.0, 1.0);
    EXPECT_TRUE(window.shown[static_cast<std::size_t>(k)].analysis.Stable);
    EXPECT_EQ(capture().CurrentBuffer, (k + 1) % 2);
    EXPECT_EQ(wave.Queued(), 2);
  }
  EXPECT_TRUE(window.failures.empty());
}

// The whole buffer is taken, whatever the device says it recorded, as little-endian samples.
TEST_F(CaptureCycleTest, BlockIsTheWholeBufferReadLittleEndian) {
  wave.SetSignal([](std::int64_t n) { return static_cast<std::int16_t>(n % 2 ? -2 : 0x1234); });
  capture().Start();
  CompleteBlock();
  ASSERT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(window.shown[0].block[0], 0x1234);
  EXPECT_EQ(window.shown[0].block[1], -2);
  EXPECT_EQ(window.shown[0].block[kBlockLength - 1], -2);
}

struct StartFailure {
  const char* name;
  void (*script)(ScriptedWave&);
  const char* text;  // null: the system's text for the open failure
  Reason reason;
  int open_devices;
  int current_buffer;
  int queued;
  bool header1_armed;
  bool started;  // waveInStart was called
};

void PrintTo(const StartFailure& row, std::ostream* os) { *os << row.name; }

class StartFailureTest : public CaptureCycleTest,
                         public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailureTest, TellsTheOwnerAndAbandonsTheStart) {
  const StartFailure& row = GetParam();
  row.script(wave);

  capture().Start();

  ASSERT_EQ(window.failures.size(), 1u);
  const CaptureFailure& failure = window.failures[0];
  EXPECT_EQ(failure.text, row.text ? std::string(row.text) : ErrorText(MMSYSERR_NODEVICE));
  EXPECT_FALSE(failure.text.empty());
  EXPECT_EQ(failure.reason, row.reason);
  EXPECT_FALSE(failure.Ended());
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(capture().CurrentBuffer, row.current_buffer);
  EXPECT_EQ(wave.OpenDevices(), row.open_devices);
  EXPECT_EQ(wave.Queued(), row.queued);
  EXPECT_EQ(capture().WaveHeaders[1].lpData != nullptr, row.header1_armed);
  EXPECT_EQ(CountCalls(wave, "waveInStart"), row.started ? 1 : 0);
  if (row.open_devices == 0) {
    EXPECT_EQ(CallNames(wave), std::vector<std::string>{"waveInOpen"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    FailureTable, StartFailureTest,
    ::testing::Values(StartFailure{"OpenFails",
                                   [](ScriptedWave& w) { w.FailOpen(MMSYSERR_NODEVICE); }, nullptr,
                                   Reason::kOpen, 0, 0, 0, false, false},
                      StartFailure{"AddFailsOnHeader0",
                                   [](ScriptedWave& w) { w.FailAddBuffer(0, MMSYSERR_NOMEM); },
                                   kReadFailed, Reason::kQueue, 1, 0, 0, false, false},
                      StartFailure{"AddFailsOnHeader1",
                                   [](ScriptedWave& w) { w.FailAddBuffer(1, MMSYSERR_NOMEM); },
                                   kReadFailed, Reason::kQueue, 1, 1, 1, true, false},
                      StartFailure{"StartFails",
                                   [](ScriptedWave& w) { w.FailStart(MMSYSERR_ERROR); },
                                   kStartFailed, Reason::kStart, 1, 0, 2, true, true}),
    [](const ::testing::TestParamInfo<StartFailure>& param) { return param.param.name; });

// After a failed re-queue the index lags the device by one buffer: each message handles the buffer
// returned one message earlier, and only one buffer is queued at a time. The same holds when the
// next message arrives while the owner is still showing the failure (a window's box).
class FailedRequeueTest : public CaptureCycleTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FailedRequeueTest, CycleCarriesOnOutOfStep) {
  const bool next_block_while_box_open = GetParam();
  wave.SetSignal(Ramp);
  wave.FailAddBuffer(2, MMSYSERR_NOMEM);  // the first re-queue, of buffer 0
  capture().Start();
  if (next_block_while_box_open) window.while_next_failure = [this] { CompleteBlock(); };

  CompleteBlock();

  ASSERT_EQ(window.failures.size(), 1u);
  EXPECT_EQ(window.failures[0].text, kReadFailed);
  EXPECT_EQ(window.failures[0].reason, Reason::kQueue);
  EXPECT_EQ(capture().Capturing, 1);
  if (!next_block_while_box_open) {
    EXPECT_EQ(capture().CurrentBuffer, 0);  // not flipped
    EXPECT_EQ(wave.Queued(), 1);
    CompleteBlock();  // the device returns buffer 1
  }
  // Buffer 0's old contents were handled again and buffer 0 went back to the device.
  ASSERT_EQ(window.shown.size(), 2u);
  EXPECT_EQ(window.shown[0].block, BlockOf(Ramp, 0));
  EXPECT_EQ(window.shown[1].block, BlockOf(Ramp, 0));
  EXPECT_EQ(capture().CurrentBuffer, 1);
  EXPECT_EQ(wave.Queued(), 1);

  // Recorded block k lands in buffer k % 2 and is shown one message after it came back.
  for (int k = 2; k < 6; ++k) {
    SCOPED_TRACE(k);
    CompleteBlock();
    ASSERT_EQ(window.shown.size(), static_cast<size_t>(k + 1));
    EXPECT_EQ(window.shown[static_cast<std::size_t>(k)].block, BlockOf(Ramp, k - 1));
    EXPECT_EQ(capture().CurrentBuffer, k % 2);
    EXPECT_EQ(wave.Queued(), 1);
  }
  EXPECT_EQ(window.failures.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BoxOpen, FailedRequeueTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "NextBlockWhileBoxOpen" : "NextBlockAfterBox";
                         });

// The owner hears of a failure only when the handler that met it has done its work: a window's box
// runs a nested event loop, in which the user can press Start or Stop and the next block comes,
// and what they do there must still stand when the box closes and the failed handler returns.
struct InsideTheBox {
  const char* name;
  std::function<void(ScriptedWave&)> script;
  // Up to the handler that meets the failure; the block is filled and handled.
  std::function<void(WaveCapture&, const std::function<void()>& block)> failing;
  std::function<void(WaveCapture&)> in_box;   // what the user does while its box is open
  int capturing;
  int open_devices;
  int queued;
};

void PrintTo(const InsideTheBox& row, std::ostream* os) { *os << row.name; }

class InsideTheBoxTest : public CaptureCycleTest,
                         public ::testing::WithParamInterface<InsideTheBox> {
 protected:
  void SetUp() override { wave.SetSignal(Ramp); }
};

TEST_P(InsideTheBoxTest, WhatTheUserDidThereStands) {
  const InsideTheBox& row = GetParam();
  row.script(wave);
  WaveCapture& capture = this->capture();
  window.while_next_failure = [&] { row.in_box(capture); };

  row.failing(capture, [this] { CompleteBlock(); });

  ASSERT_EQ(window.failures.size(), 1u);
  EXPECT_EQ(capture.Capturing, row.capturing);
  EXPECT_EQ(wave.OpenDevices(), row.open_devices);
  EXPECT_EQ(wave.Queued(), row.queued);
  window.DeliverPosted();  // whatever the stopped device still owed
  const std::size_t shown = window.shown.size();
  if (row.capturing != 0) {
    CompleteBlock();
    EXPECT_EQ(window.shown.size(), shown + 1) << "the recording started in the box goes on";
  }
  EXPECT_EQ(window.failures.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, InsideTheBoxTest,
    ::testing::Values(
        InsideTheBox{"StartInTheBoxOfAFailedOpen",
                     [](ScriptedWave& w) { w.FailCall("waveInOpen", 0, MMSYSERR_NODEVICE); },
                     [](WaveCapture& c, auto&) { c.Start(); }, [](WaveCapture& c) { c.Start(); },
                     1, 1, 2},
        InsideTheBox{"StartInTheBoxOfAFailedStart",
                     [](ScriptedWave& w) { w.FailCall("waveInStart", 0, MMSYSERR_ERROR); },
                     [](WaveCapture& c, auto&) { c.Start(); }, [](WaveCapture& c) { c.Start(); },
                     1, 1, 2},
        InsideTheBox{"StopInTheBoxOfAFailedRequeue",
                     [](ScriptedWave& w) { w.FailAddBuffer(2, MMSYSERR_NOMEM); },
                     [](WaveCapture& c, const std::function<void()>& block) {
                       c.Start();
                       block();
                     },
                     [](WaveCapture& c) { c.Stop(); }, 0, 0, 0}),
    [](const ::testing::TestParamInfo<InsideTheBox>& param) { return param.param.name; });

}  // namespace
