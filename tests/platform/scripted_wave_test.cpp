// The scripted device the capture tests drive: scripted failures, buffers filled from a signal,
// completions when the test says, the call log.
#include "scripted_wave.h"

#include <gtest/gtest.h>

#include "wave_test_support.h"

namespace {

using Log = std::vector<std::string>;

// Tests make the ordinary waveIn calls and steer their answers through the script: it sets
// failures and the signal, and CompleteOne fills the front buffer. Completions are posted, so the
// window sees them only after DeliverPostedEvents.
class ScriptedDevice : public ::testing::Test {
 protected:
  MMRESULT Open() {
    const WAVEFORMATEX format = RecordingFormat();
    return waveInOpen(&handle, WAVE_MAPPER, &format, window.Callback(), 0, CALLBACK_WINDOW);
  }
  MMRESULT Queue(int i) { return buffers.Queue(handle, i); }
  // Reset comes first because a device still holding buffers refuses to close. The answers are
  // ignored, since a test may have closed the handle already or never opened it.
  void TearDown() override {
    waveInReset(handle);
    waveInClose(handle);
    DeliverPostedEvents();
  }

  // Declared first, so the script is in place before a test opens a device and is the last member
  // destroyed.
  ScriptedWave wave;
  MessageWindow window;
  BlockBuffers buffers;
  HWAVEIN handle = nullptr;
};

// A ramp makes every sample's position visible: sample n holds n modulo 2^15.
std::int16_t Ramp(std::int64_t n) { return static_cast<std::int16_t>(n % 32768); }

TEST_F(ScriptedDevice, CompleteOneFillsFromTheSignalAcrossBuffers) {
  wave.SetSignal(Ramp);
  ASSERT_EQ(Open(), MMSYSERR_NOERROR);
  ASSERT_EQ(Queue(0), MMSYSERR_NOERROR);
  ASSERT_EQ(Queue(1), MMSYSERR_NOERROR);
  // Two buffers are queued, yet none completes until the device is started.
  EXPECT_FALSE(wave.CompleteOne()) << "not started yet";
  ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);

  ASSERT_TRUE(wave.CompleteOne());
  EXPECT_EQ(wave.Queued(), 1);
  ASSERT_TRUE(wave.CompleteOne());
  EXPECT_FALSE(wave.CompleteOne()) << "nothing left to fill";

  constexpr int kSamples = kBlockBytes / 2;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(buffers.headers[static_cast<std::size_t>(i)].dwBytesRecorded, kBlockBytes);
    EXPECT_EQ(buffers.headers[static_cast<std::size_t>(i)].dwFlags, WHDR_PREPARED | WHDR_DONE);
    // Buffer 0 holds samples 0 to 4095 and buffer 1 holds 4096 to 8191, all below the ramp's wrap
    // at 32768.
    EXPECT_EQ(buffers.Samples(i)[0], i * kSamples) << "n runs on from buffer to buffer";
    EXPECT_EQ(buffers.Samples(i)[kSamples - 1], i * kSamples + kSamples - 1);
  }
  EXPECT_TRUE(window.messages.empty()) << "messages are posted, not sent";
  DeliverPostedEvents();
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(window.messages[0].LParam, buffers.Address(0));
  EXPECT_EQ(window.messages[1].LParam, buffers.Address(1));

  buffers.Arm(0);
  ASSERT_EQ(Queue(0), MMSYSERR_NOERROR);
  ASSERT_TRUE(wave.CompleteOne());
  EXPECT_EQ(buffers.Samples(0)[0], 2 * kSamples) << "and on after a re-queue";
}

TEST_F(ScriptedDevice, DefaultSignalIsSilence) {
  // Filled with something other than zero, so the silence found below must have been written by
  // the device.
  buffers.data[0].fill(0x55);
  ASSERT_EQ(Open(), MMSYSERR_NOERROR);
  ASSERT_EQ(Queue(0), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
  ASSERT_TRUE(wave.CompleteOne());
  for (int n = 0; n < static_cast<int>(kBlockBytes / 2); ++n) ASSERT_EQ(buffers.Samples(0)[n], 0);
}

TEST_F(ScriptedDevice, ScriptedFailuresAnswerInPlaceOfTheCall) {
  struct Case {
    const char* name;
    std::function<void(ScriptedWave&)> script;
    // The answers expected from each call, in the order the loop makes them; 0 is
    // MMSYSERR_NOERROR.
    MMRESULT open, add0, add1, start;
    int queued_after;
  };
  // A scripted failure affects only its own call: a refused add leaves the other buffer queued,
  // and a refused start leaves both. A failed open is the exception, as h stays null and each
  // later call answers MMSYSERR_INVALHANDLE.
  const Case cases[] = {
      {"none", [](ScriptedWave&) {}, 0, 0, 0, 0, 2},
      {"open", [](ScriptedWave& w) { w.FailOpen(MMSYSERR_NODEVICE); }, MMSYSERR_NODEVICE,
       MMSYSERR_INVALHANDLE, MMSYSERR_INVALHANDLE, MMSYSERR_INVALHANDLE, 0},
      {"first add", [](ScriptedWave& w) { w.FailAddBuffer(0, MMSYSERR_NOMEM); }, 0, MMSYSERR_NOMEM,
       0, 0, 1},
      {"second add", [](ScriptedWave& w) { w.FailAddBuffer(1, MMSYSERR_ERROR); }, 0, 0,
       MMSYSERR_ERROR, 0, 1},
      {"start", [](ScriptedWave& w) { w.FailStart(MMSYSERR_NOTENABLED); }, 0, 0, 0,
       MMSYSERR_NOTENABLED, 2},
  };
  for (const Case& c : cases) {
    ScriptedWave scripted;  // fresh counts for each row; the fixture's waits underneath
    c.script(scripted);
    BlockBuffers rows;
    HWAVEIN h = nullptr;
    const WAVEFORMATEX format = RecordingFormat();
    EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &format, window.Callback(), 0, CALLBACK_WINDOW), c.open)
        << c.name;
    EXPECT_EQ(scripted.OpenDevices(), c.open == 0 ? 1 : 0) << c.name;
    // The answers are not checked here, because in the "open" row there is no device to prepare
    // for.
    for (int i = 0; i < 2; ++i)
      waveInPrepareHeader(h, &rows.headers[static_cast<std::size_t>(i)], kHeaderSize);
    EXPECT_EQ(waveInAddBuffer(h, &rows.headers[0], kHeaderSize), c.add0) << c.name;
    EXPECT_EQ(waveInAddBuffer(h, &rows.headers[1], kHeaderSize), c.add1) << c.name;
    EXPECT_EQ(waveInStart(h), c.start) << c.name;
    // Read before the reset below, which hands the queued buffers back.
    EXPECT_EQ(scripted.Queued(), c.queued_after) << c.name;
    waveInReset(h);
    waveInClose(h);
    EXPECT_EQ(scripted.OpenDevices(), 0) << c.name;
  }
  DeliverPostedEvents();
}

TEST_F(ScriptedDevice, FailAddBufferCountsEveryAddSinceItWasMade) {
  // Adds are counted from 0, so 2 means the third: the first two queue both buffers and the third
  // is the re-queue after a completion.
  wave.FailAddBuffer(2, MMSYSERR_NOMEM);
  ASSERT_EQ(Open(), MMSYSERR_NOERROR);
  ASSERT_EQ(Queue(0), MMSYSERR_NOERROR);
  ASSERT_EQ(Queue(1), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
  ASSERT_TRUE(wave.CompleteOne());
  buffers.Arm(0);
  EXPECT_EQ(Queue(0), MMSYSERR_NOMEM) << "the third add, in the block cycle";
  // Only buffer 1 is left, as the refused buffer did not join the queue.
  EXPECT_EQ(wave.Queued(), 1);
  EXPECT_EQ(Queue(0), MMSYSERR_NOERROR) << "only that one";
}

TEST_F(ScriptedDevice, WaitingForAQueuedHeaderCompletesTheBuffersUpToIt) {
  wave.SetSignal(Ramp);
  ASSERT_EQ(Open(), MMSYSERR_NOERROR);
  ASSERT_EQ(Queue(0), MMSYSERR_NOERROR);
  ASSERT_EQ(Queue(1), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);

  EXPECT_EQ(waveInUnprepareHeader(handle, &buffers.headers[1], kHeaderSize), WAVERR_STILLPLAYING)
      << "off: the device holds its buffers";
  EXPECT_EQ(wave.Queued(), 2);

  wave.SetCompleteWhileWaiting(true);
  // Buffers come back in the order queued, so waiting for buffer 1 has to complete buffer 0 on the
  // way.
  EXPECT_EQ(waveInUnprepareHeader(handle, &buffers.headers[1], kHeaderSize), MMSYSERR_NOERROR);
  EXPECT_EQ(wave.Queued(), 0) << "buffer 0 came back first, then buffer 1";
  // Buffer 0 was completed but not unprepared, so it keeps WHDR_PREPARED; buffer 1 has lost it.
  EXPECT_EQ(buffers.headers[0].dwFlags, WHDR_PREPARED | WHDR_DONE);
  EXPECT_EQ(buffers.headers[1].dwFlags, WHDR_DONE);
  DeliverPostedEvents();
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(window.messages[0].LParam, buffers.Address(0));
  EXPECT_EQ(window.messages[1].LParam, buffers.Address(1));
}

TEST_F(ScriptedDevice, WaitingOnAStoppedDeviceCompletesNothing) {
  wave.SetCompleteWhileWaiting(true);
  ASSERT_EQ(Open(), MMSYSERR_NOERROR);
  ASSERT_EQ(Queue(0), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInUnprepareHeader(handle, &buffers.headers[0], kHeaderSize), WAVERR_STILLPLAYING)
      << "a device that was never started records nothing";
}

TEST_F(ScriptedDevice, CallsAreLoggedWithHeadersNumberedAsFirstSeen) {
  ASSERT_EQ(Open(), MMSYSERR_NOERROR);
  ASSERT_EQ(Queue(0), MMSYSERR_NOERROR);
  ASSERT_EQ(Queue(1), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(handle), MMSYSERR_NOERROR);
  // Buffer 0 is still queued, so each try answers 33, WAVERR_STILLPLAYING. Repeats of the same
  // call with the same answer make one log entry; after the completion the answer becomes 0 and is
  // logged anew.
  for (int tries = 0; tries < 3; ++tries) {
    waveInUnprepareHeader(handle, &buffers.headers[0], kHeaderSize);
  }
  ASSERT_TRUE(wave.CompleteOne());
  waveInUnprepareHeader(handle, &buffers.headers[0], kHeaderSize);
  waveInReset(handle);
  waveInClose(handle);
  // The handle is closed by now, so this call and the next answer 5, MMSYSERR_INVALHANDLE, and are
  // logged all the same.
  waveInUnprepareHeader(handle, &buffers.headers[1], kHeaderSize);
  waveInAddBuffer(handle, nullptr, kHeaderSize);
  const Log expected = {
      "waveInOpen -> 0",
      "waveInPrepareHeader 0 -> 0",
      "waveInAddBuffer 0 -> 0",
      "waveInPrepareHeader 1 -> 0",
      "waveInAddBuffer 1 -> 0",
      "waveInStart -> 0",
      "waveInUnprepareHeader 0 -> 33",  // three tries of one wait, logged once
      "waveInUnprepareHeader 0 -> 0",
      "waveInReset -> 0",
      "waveInClose -> 0",
      "waveInUnprepareHeader 1 -> 5",
      "waveInAddBuffer null -> 5",
  };
  EXPECT_EQ(wave.Calls(), expected);
}

TEST_F(ScriptedDevice, DevicesLeftOpenOutliveTheScript) {
  // Kept apart from the fixture's handle, which stays null here, so the test must reset and close
  // this device itself.
  HWAVEIN left_open = nullptr;
  {
    ScriptedWave inner;
    const WAVEFORMATEX format = RecordingFormat();
    ASSERT_EQ(waveInOpen(&left_open, WAVE_MAPPER, &format, window.Callback(), 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    ASSERT_EQ(waveInPrepareHeader(left_open, &buffers.headers[0], kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(left_open, &buffers.headers[0], kHeaderSize), MMSYSERR_NOERROR);
  }
  // The inner script is gone, but its device must still hand back the queued buffer and close;
  // that buffer accounts for the single message below.
  EXPECT_EQ(waveInReset(left_open), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(left_open), MMSYSERR_NOERROR);
  DeliverPostedEvents();
  EXPECT_EQ(window.messages.size(), 1u);
}

}  // namespace
