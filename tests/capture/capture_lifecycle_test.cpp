// Start, Stop and Close over a scripted device: what each does in every state, the messages that
// come late, and a device that never hands its buffers back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "capture_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
// Far beyond the release bound: only a hang gets there.
constexpr auto kHangGuard = std::chrono::seconds(5);

using testsig::BlockOf;
using testsig::Ramp;
using CaptureLifecycleTest = ScriptedCaptureTest;

void PostDeviceMessage(const WaveCapture& capture) {
  TMessage message;
  message.Msg = MM_WIM_DATA;
  QCoreApplication::postEvent(capture.MessageTarget(), new WaveMessageEvent(message));
}

bool AnyStillPlayingAnswer(const ScriptedWave& wave) {
  for (const std::string& call : wave.Calls()) {
    if (call.ends_with("-> 33")) return true;
  }
  return false;
}

TEST_F(CaptureLifecycleTest, StopAndCloseWhileIdleDoNotTouchTheDevice) {
  capture().Stop();
  capture().Close();
  EXPECT_TRUE(wave.Calls().empty());
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_TRUE(window.failures.empty());
}

TEST_F(CaptureLifecycleTest, MessageWhileIdleOnlyFlipsCurrentBuffer) {
  for (int expected : {1, 0, 1}) {
    PostDeviceMessage(capture());
    window.DeliverPosted();
    EXPECT_EQ(capture().CurrentBuffer, expected);
  }
  EXPECT_TRUE(window.shown.empty());
  for (const std::string& name : CallNames(wave)) EXPECT_EQ(name, "waveInUnprepareHeader");
}

// Stop lets a working device fill both buffers, then closes it. Their two messages come after;
// each only flips the index.
TEST_F(CaptureLifecycleTest, StopWaitsForBothBuffersAndTheLateMessagesOnlyFlip) {
  wave.SetSignal(Ramp);
  capture().Start();
  CompleteBlock();
  ASSERT_EQ(capture().CurrentBuffer, 1);

  capture().Stop();

  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(wave.Queued(), 0);
  EXPECT_EQ(wave.OpenDevices(), 0);
  EXPECT_EQ(CountCalls(wave, "waveInReset"), 0);
  EXPECT_EQ(CountCalls(wave, "waveInClose"), 1);
  const int adds = CountCalls(wave, "waveInAddBuffer");

  window.DeliverPosted();

  EXPECT_EQ(window.messages, 3);
  EXPECT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(capture().CurrentBuffer, 1);  // flipped twice
  EXPECT_EQ(CountCalls(wave, "waveInAddBuffer"), adds);
  EXPECT_TRUE(window.failures.empty());
}

// Out of step only one buffer is in the device, so Stop leaves one late message: one flip.
TEST_F(CaptureLifecycleTest, StopOutOfStepLeavesOneLateMessage) {
  wave.FailAddBuffer(2, MMSYSERR_NOMEM);
  capture().Start();
  CompleteBlock();
  ASSERT_EQ(capture().CurrentBuffer, 0);
  ASSERT_EQ(wave.Queued(), 1);

  capture().Stop();
  window.DeliverPosted();

  EXPECT_EQ(window.messages, 2);
  EXPECT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(capture().CurrentBuffer, 1);
  EXPECT_EQ(wave.OpenDevices(), 0);
}

TEST_F(CaptureLifecycleTest, StartAfterStopRestartsWithBufferZero) {
  wave.SetSignal(Ramp);
  capture().Start();
  CompleteBlock();   // block 0 from buffer 0; buffer 0 goes back behind buffer 1
  capture().Stop();  // the device fills buffer 1 (block 1), then buffer 0 (block 2)
  window.DeliverPosted();
  ASSERT_EQ(capture().CurrentBuffer, 1);

  capture().Start();

  EXPECT_EQ(capture().Capturing, 1);
  EXPECT_EQ(capture().CurrentBuffer, 0);
  EXPECT_EQ(wave.OpenDevices(), 1);
  EXPECT_EQ(wave.Queued(), 2);
  for (int k = 3; k < 6; ++k) {
    SCOPED_TRACE(k);
    CompleteBlock();
    EXPECT_EQ(window.shown.back().block, BlockOf(Ramp, k));
    EXPECT_EQ(capture().CurrentBuffer, k % 2);
  }
  EXPECT_EQ(window.shown.size(), 4u);
}

// The messages of a stopped device may still be queued when Start runs again (nothing handled
// events in between). The new device already holds both buffers, so they must neither wait for
// a header nor flip the index: the new recording has to start in step with buffer 0.
TEST_F(CaptureLifecycleTest, LateMessagesAfterANewStartArePassedOver) {
  wave.SetSignal(Ramp);
  capture().Start();
  CompleteBlock();
  capture().Stop();  // two messages posted, none handled yet
  capture().Start();
  ASSERT_EQ(capture().CurrentBuffer, 0);

  window.DeliverPosted();

  EXPECT_EQ(window.messages, 3);
  EXPECT_EQ(capture().CurrentBuffer, 0);
  EXPECT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(wave.Queued(), 2);
  EXPECT_FALSE(AnyStillPlayingAnswer(wave));
  for (int k = 3; k < 7; ++k) {
    SCOPED_TRACE(k);
    CompleteBlock();
    EXPECT_EQ(window.shown.back().block, BlockOf(Ramp, k));
    EXPECT_EQ(wave.Queued(), 2);
  }
}

TEST_F(CaptureLifecycleTest, StartWhileRecordingIsIgnored) {
  capture().Start();
  CompleteBlock();
  const std::vector<std::string> calls = wave.Calls();

  capture().Start();

  EXPECT_EQ(wave.Calls(), calls);
  EXPECT_EQ(capture().Capturing, 1);
  EXPECT_EQ(capture().CurrentBuffer, 1);
  EXPECT_EQ(wave.OpenDevices(), 1);
  EXPECT_EQ(wave.Queued(), 2);
  EXPECT_TRUE(window.failures.empty());
}

// Stop and Close end with both buffers back and the device closed, whether the device hands them
// back by itself or has to be told to (a hung or vanished device).
struct Ending {
  const char* name;
  void (WaveCapture::*action)();
  bool device_completes;
};

void PrintTo(const Ending& row, std::ostream* os) { *os << row.name; }

class CaptureEndingTest : public ScriptedCaptureTest,
                          public ::testing::WithParamInterface<Ending> {};

TEST_P(CaptureEndingTest, LeavesNoBufferQueuedAndTheDeviceClosed) {
  const Ending& row = GetParam();
  wave.SetCompleteWhileWaiting(row.device_completes);
  capture().Start();
  CompleteBlock();

  const auto began = Clock::now();
  (capture().*row.action)();
  EXPECT_LT(Clock::now() - began, kHangGuard);

  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(wave.Queued(), 0);
  EXPECT_EQ(wave.OpenDevices(), 0);
  EXPECT_EQ(CountCalls(wave, "waveInReset"), row.device_completes ? 0 : 1);
  EXPECT_EQ(wave.Calls().back(), "waveInClose -> 0");

  window.DeliverPosted();
  EXPECT_EQ(window.messages, 3);
  EXPECT_EQ(window.shown.size(), 1u);
  EXPECT_TRUE(window.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(StopAndClose, CaptureEndingTest,
                         ::testing::Values(Ending{"StopWorkingDevice", &WaveCapture::Stop, true},
                                           Ending{"StopHungDevice", &WaveCapture::Stop, false},
                                           Ending{"CloseWorkingDevice", &WaveCapture::Close, true},
                                           Ending{"CloseHungDevice", &WaveCapture::Close, false}),
                         [](const ::testing::TestParamInfo<Ending>& param) {
                           return param.param.name;
                         });

TEST(CaptureDestructionTest, DestroyingWhileRecordingHandsTheDeviceBack) {
  ScriptedWave wave;
  wave.SetCompleteWhileWaiting(true);
  auto window = std::make_unique<CaptureWindow>();
  window->capture.Start();
  ASSERT_TRUE(wave.CompleteOne());
  window->DeliverPosted();

  window.reset();

  EXPECT_EQ(wave.OpenDevices(), 0);
  EXPECT_EQ(wave.Calls().back(), "waveInClose -> 0");
}

// A Start that failed after opening leaves a device holding buffer 0. The next Start or Close
// takes it back and closes that device first.
TEST_F(CaptureLifecycleTest, HalfStartedDeviceIsClosedBeforeTheNextStart) {
  wave.SetSignal(Ramp);
  wave.FailAddBuffer(1, MMSYSERR_NOMEM);
  capture().Start();
  ASSERT_EQ(wave.Queued(), 1);

  capture().Start();

  EXPECT_EQ(wave.OpenDevices(), 1);
  EXPECT_EQ(CountCalls(wave, "waveInReset"), 1);
  EXPECT_EQ(CountCalls(wave, "waveInOpen"), 2);
  EXPECT_EQ(capture().Capturing, 1);
  CompleteBlock();  // the old device's message for buffer 0 comes first and is passed over
  EXPECT_EQ(window.messages, 2);
  ASSERT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(window.shown[0].block, BlockOf(Ramp, 0));
  EXPECT_EQ(capture().CurrentBuffer, 1);
}

TEST_F(CaptureLifecycleTest, CloseTakesBackAHalfStartedDevice) {
  wave.FailAddBuffer(1, MMSYSERR_NOMEM);
  capture().Start();
  ASSERT_EQ(wave.Queued(), 1);

  capture().Close();

  EXPECT_EQ(wave.OpenDevices(), 0);
  EXPECT_EQ(wave.Queued(), 0);
}

// A device that does not hand its buffers back is waited on, not asked again and again: a few
// questions per buffer, however long the wait.
TEST_F(CaptureLifecycleTest, StopWaitsOnAHungDeviceWithoutAskingOverAndOver) {
  wave.SetCompleteWhileWaiting(false);
  capture().Start();

  capture().Stop();

  EXPECT_EQ(wave.OpenDevices(), 0);
  EXPECT_EQ(CountCalls(wave, "waveInReset"), 1);
  EXPECT_LE(wave.Asked("waveInUnprepareHeader"), 6);
}

// Each answer of the calls that end a recording is looked at: a refused prepare is a failed queue,
// a refused reset ends the wait at once, and a close that answers "still playing" gets the buffers
// taken back and is made again, so no device stays registered with its thread running.
struct Refusal {
  const char* name;
  const char* call;
  int nth;
  MMRESULT answer;
  bool hung;                        // the device never hands its buffers back by itself
  std::vector<std::string> ending;  // the last calls, in order
};

void PrintTo(const Refusal& row, std::ostream* os) { *os << row.name; }

class RefusedCallTest : public ScriptedCaptureTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedCallTest, StopStillClosesTheDevice) {
  const Refusal& row = GetParam();
  wave.SetCompleteWhileWaiting(!row.hung);
  wave.FailCall(row.call, row.nth, row.answer);
  capture().Start();
  ASSERT_EQ(capture().Capturing, 1);

  capture().Stop();

  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(wave.OpenDevices(), 0);
  EXPECT_EQ(wave.Queued(), 0);
  const std::vector<std::string> calls = wave.Calls();
  ASSERT_GE(calls.size(), row.ending.size());
  EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<std::ptrdiff_t>(row.ending.size()),
                                     calls.end()),
            row.ending);
  window.DeliverPosted();
  EXPECT_EQ(window.messages, 2);
  EXPECT_TRUE(window.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EndingCalls, RefusedCallTest,
    ::testing::Values(
        Refusal{"CloseStillPlaying", "waveInClose", 0, WAVERR_STILLPLAYING, false,
                {"waveInClose -> 33", "waveInReset -> 0", "waveInClose -> 0"}},
        // The refused reset leaves the buffers queued: no more waiting, the close takes them back.
        Refusal{"ResetRefusedOnAHungDevice", "waveInReset", 0, MMSYSERR_ERROR, true,
                {"waveInReset -> 1", "waveInClose -> 33", "waveInReset -> 0",
                 "waveInClose -> 0"}}),
    [](const ::testing::TestParamInfo<Refusal>& row) { return row.param.name; });

// A header the layer would not prepare is not handed to the device.
TEST_F(CaptureLifecycleTest, ARefusedPrepareIsAFailedQueue) {
  wave.FailCall("waveInPrepareHeader", 1, MMSYSERR_NOMEM);
  capture().Start();

  ASSERT_EQ(window.failures.size(), 1u);
  EXPECT_EQ(window.failures[0].reason, CaptureFailure::Reason::kQueue);
  EXPECT_EQ(window.failures[0].text, "Failed to read block from device");
  EXPECT_EQ(CountCalls(wave, "waveInAddBuffer"), 1);
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(capture().CurrentBuffer, 1);
}

}  // namespace
