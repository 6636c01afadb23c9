// A device that loses its sound mid-recording (its stream or the audio server died): the cycle
// ends as Stop ends it, every buffer comes back and is accounted for, the owner hears why once,
// and Start records again.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "capture_harness.h"
#include "wave_error_text.h"
#include "wave_test_support.h"

namespace {

constexpr const char* kLost = "The audio server stopped while recording (Connection terminated)";
using Reason = CaptureFailure::Reason;

using testsig::BlockOf;
using testsig::Ramp;
using CaptureLossTest = ScriptedCaptureTest;

// Buffers the device took: one message each is owed.
int BuffersQueued(const ScriptedWave& wave) {
  int queued = 0;
  for (const std::string& call : wave.Calls()) {
    if (call.starts_with("waveInAddBuffer") && call.ends_with("-> 0")) ++queued;
  }
  return queued;
}

// What a row's steps reach: the capture, its device, and a block filled and handled.
struct Stage {
  WaveCapture& capture;
  ScriptedWave& wave;
  std::function<void()> block;
};

class StagedLossTest : public CaptureLossTest {
 protected:
  Stage stage{capture(), wave, [this] { CompleteBlock(); }};
};

struct Loss {
  const char* name;
  // Runs after Start, before the loss.
  std::function<void(Stage&)> before;
  int shown;           // blocks shown in all: none after the loss
  int failures_before;  // failures told before the loss
  const char* text;    // the device's words; "" leaves them to the result code's text
};

void PrintTo(const Loss& row, std::ostream* os) { *os << row.name; }

class StreamLossTest : public StagedLossTest, public ::testing::WithParamInterface<Loss> {};

TEST_P(StreamLossTest, EndsTheRecordingTellsTheOwnerOnceAndStartRecordsAgain) {
  const Loss& row = GetParam();
  wave.SetSignal(Ramp);
  capture().Start();
  ASSERT_EQ(capture().Capturing, 1);
  row.before(stage);
  ASSERT_EQ(window.failures.size(), static_cast<size_t>(row.failures_before));

  ASSERT_TRUE(wave.LoseStream(MMSYSERR_NODEVICE, row.text));
  window.DeliverPosted();
  window.DeliverPosted();  // a buffer queued again meanwhile came straight back, posted after

  ASSERT_EQ(window.failures.size(), static_cast<size_t>(row.failures_before + 1));
  const CaptureFailure& failure = window.failures.back();
  EXPECT_EQ(failure.text, *row.text ? std::string(row.text) : ErrorText(MMSYSERR_NODEVICE));
  EXPECT_EQ(failure.reason, Reason::kLost);
  EXPECT_EQ(window.lost_notices, 1);
  // Idle before the owner heard of it, and told once.
  EXPECT_EQ(window.capturing_when_lost, std::vector<int>{0});
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(wave.OpenDevices(), 0);
  EXPECT_EQ(wave.Queued(), 0);
  // Every buffer the device took came back with its message; none after the loss was analysed.
  EXPECT_EQ(window.messages, BuffersQueued(wave));
  EXPECT_EQ(window.shown.size(), static_cast<size_t>(row.shown));

  // Stop has nothing left to do.
  const std::vector<std::string> calls = wave.Calls();
  capture().Stop();
  EXPECT_EQ(wave.Calls(), calls);

  // A server is back: Start records the new sound from buffer 0.
  const auto tone = testsig::SineSignal(262.0, 8000.0);
  wave.SetSignal(tone);
  capture().Start();
  ASSERT_EQ(capture().Capturing, 1);
  EXPECT_EQ(capture().CurrentBuffer, 0);
  EXPECT_EQ(wave.Queued(), 2);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    CompleteBlock();
    ASSERT_EQ(window.shown.size(), static_cast<size_t>(row.shown + k + 1));
    EXPECT_TRUE(window.shown.back().analysis.Stable);
    EXPECT_NEAR(window.shown.back().analysis.Frequency, 262.0, 1.0);
    EXPECT_EQ(capture().CurrentBuffer, (k + 1) % 2);
  }
  EXPECT_EQ(window.failures.size(), static_cast<size_t>(row.failures_before + 1));
}

INSTANTIATE_TEST_SUITE_P(
    WhereTheCycleStands, StreamLossTest,
    ::testing::Values(
        Loss{"BeforeTheFirstBlock", [](Stage&) {}, 0, 0, kLost},
        Loss{"BothBuffersQueued", [](Stage& s) { s.block(); }, 1, 0, kLost},
        // A full buffer's message is still on its way: that block is real and shown; the buffer
        // queued again for it comes straight back.
        Loss{"AFullBufferNotYetHandled",
             [](Stage& s) {
               s.block();
               ASSERT_TRUE(s.wave.CompleteOne());
             },
             2, 0, kLost},
        // After a failed re-queue only one buffer is in the device.
        Loss{"OutOfStep",
             [](Stage& s) {
               s.wave.FailAddBuffer(2, MMSYSERR_NOMEM);
               s.block();
               ASSERT_EQ(s.wave.Queued(), 1);
             },
             1, 1, kLost},
        Loss{"WordsLeftToTheCode", [](Stage& s) { s.block(); }, 1, 0, ""}),
    [](const ::testing::TestParamInfo<Loss>& row) { return row.param.name; });

// Start again while the owner is still showing the loss (a window's box is open), before the lost
// device's buffer messages have come: they belong to a closed device and must neither release nor
// flip, so the new recording runs in step with buffer 0.
TEST_F(CaptureLossTest, LateMessagesAfterANewStartArePassedOver) {
  wave.SetSignal(Ramp);
  capture().Start();
  CompleteBlock();
  window.while_next_failure = [this] { capture().Start(); };
  ASSERT_TRUE(wave.LoseStream(MMSYSERR_NODEVICE, kLost));

  window.DeliverPosted();

  ASSERT_EQ(window.failures.size(), 1u);
  EXPECT_EQ(capture().Capturing, 1);
  EXPECT_EQ(capture().CurrentBuffer, 0);
  EXPECT_EQ(wave.OpenDevices(), 1);
  EXPECT_EQ(wave.Queued(), 2);
  EXPECT_EQ(window.messages, 3);
  EXPECT_EQ(window.shown.size(), 1u);
  // The lost device filled nothing more, so the script's next blocks are 1, 2, ...
  for (int k = 1; k < 4; ++k) {
    SCOPED_TRACE(k);
    CompleteBlock();
    ASSERT_EQ(window.shown.size(), static_cast<size_t>(k + 1));
    EXPECT_EQ(window.shown.back().block, BlockOf(Ramp, k));
    EXPECT_EQ(capture().CurrentBuffer, k % 2);
  }
}

// A window that hands every device message to the block cycle: the notice still ends the recording
// in the words the layer gave the code, and is not counted as a buffer.
TEST_F(CaptureLossTest, ANoticeGivenToTheBlockCycleEndsTheRecordingAlike) {
  capture().Start();
  CompleteBlock();
  SetLastWaveFailure(MMSYSERR_NODEVICE, kLost);
  ASSERT_TRUE(wave.LoseStream(MMSYSERR_NODEVICE, kLost));
  TMessage notice;
  notice.Msg = MM_WIM_LOST;
  notice.WParam = reinterpret_cast<std::uintptr_t>(capture().WaveIn);
  notice.LParam = MMSYSERR_NODEVICE;

  capture().MMWimData(notice);
  window.DeliverPosted();  // the notice again (passed over) and the buffers' messages

  ASSERT_EQ(window.failures.size(), 1u);
  EXPECT_EQ(window.failures[0].text, kLost);
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(wave.OpenDevices(), 0);
  EXPECT_EQ(window.messages, BuffersQueued(wave));
  EXPECT_EQ(capture().CurrentBuffer, 1) << "two late messages flipped the index from 1";
  ClearLastWaveFailure();
}

// A loss notice from a device stopped before it came, handled only after a new Start: it is the old
// device's, and the new recording goes on untouched.
TEST_F(CaptureLossTest, AStaleNoticeAfterStopAndStartChangesNothing) {
  wave.SetSignal(Ramp);
  capture().Start();
  CompleteBlock();
  ASSERT_TRUE(wave.LoseStream(MMSYSERR_NODEVICE, kLost));  // posted, not yet handled
  capture().Stop();
  capture().Start();
  ASSERT_EQ(capture().Capturing, 1);

  window.DeliverPosted();

  EXPECT_EQ(window.lost_notices, 1);
  EXPECT_TRUE(window.failures.empty());
  EXPECT_EQ(capture().Capturing, 1);
  EXPECT_EQ(capture().CurrentBuffer, 0);
  EXPECT_EQ(wave.OpenDevices(), 1);
  EXPECT_EQ(wave.Queued(), 2);
  CompleteBlock();
  ASSERT_EQ(window.shown.size(), 2u);
  EXPECT_EQ(window.shown.back().block, BlockOf(Ramp, 1));
}

// After a loss, a device query (the report, say) fails before the next Start or while its open is
// failing. Its words never word the open's code unless they are the open's own, recorded on the
// thread that opens: each thread has its record of the last failure.
TEST_F(CaptureLossTest, OnlyTheOpensOwnWordsReachStart) {
  constexpr const char* kQueryWords = "The audio server has no such device (No such entity)";
  constexpr const char* kCodeText = "No audio server or recording device is available";
  struct Case {
    const char* name;
    bool while_opening;  // else before the Start
    bool other_thread;
    const char* shown;
  };
  const Case cases[] = {
      {"before, this thread", false, false, kCodeText},
      {"before, another thread", false, true, kCodeText},
      {"while opening, another thread", true, true, kCodeText},
      {"while opening, this thread: the open's own words", true, false, kQueryWords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.failures.clear();
    capture().Start();
    ASSERT_TRUE(wave.LoseStream(MMSYSERR_NODEVICE, kLost));
    window.DeliverPosted();
    ASSERT_EQ(window.failures.size(), 1u);
    const std::function<void()> query_fails = [other = c.other_thread] {
      const auto fail = [] { SetLastWaveFailure(MMSYSERR_NODEVICE, kQueryWords); };
      other ? std::thread(fail).join() : fail();
    };
    ScriptedWave failing;
    failing.FailOpen(MMSYSERR_NODEVICE);
    if (c.while_opening) {
      failing.WhileOpening(query_fails);
    } else {
      query_fails();
    }

    capture().Start();

    ASSERT_EQ(window.failures.size(), 2u);
    EXPECT_EQ(window.failures[1].reason, Reason::kOpen);
    EXPECT_EQ(window.failures[1].text, c.shown);
    ClearLastWaveFailure();
  }
}

// A notice that comes when the recording is already over says nothing: Stop came first (and
// returned at once, the buffers being back), or the Start had failed with a failure of its own.
struct Quiet {
  const char* name;
  std::function<void(Stage&)> steps;
  int failures;
};

void PrintTo(const Quiet& row, std::ostream* os) { *os << row.name; }

class QuietLossTest : public StagedLossTest, public ::testing::WithParamInterface<Quiet> {};

TEST_P(QuietLossTest, TellsTheOwnerNothing) {
  const Quiet& row = GetParam();
  row.steps(stage);
  window.DeliverPosted();

  EXPECT_EQ(window.lost_notices, 1);
  EXPECT_TRUE(window.capturing_when_lost.empty());
  EXPECT_EQ(window.failures.size(), static_cast<size_t>(row.failures));
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(window.messages, BuffersQueued(wave));
}

INSTANTIATE_TEST_SUITE_P(
    RecordingAlreadyOver, QuietLossTest,
    ::testing::Values(Quiet{"StopCameFirst",
                            [](Stage& s) {
                              s.wave.SetCompleteWhileWaiting(false);  // only the loss returns them
                              s.capture.Start();
                              ASSERT_TRUE(s.wave.LoseStream(MMSYSERR_NODEVICE, kLost));
                              s.capture.Stop();
                              EXPECT_EQ(CountCalls(s.wave, "waveInReset"), 0)
                                  << "Stop waited in vain for buffers already back";
                              EXPECT_EQ(s.wave.OpenDevices(), 0);
                            },
                            0},
                      Quiet{"StartHadFailed",
                            [](Stage& s) {
                              s.wave.FailStart(MMSYSERR_ERROR);
                              s.capture.Start();
                              ASSERT_TRUE(s.wave.LoseStream(MMSYSERR_NODEVICE, kLost));
                            },
                            1}),
    [](const ::testing::TestParamInfo<Quiet>& row) { return row.param.name; });

}  // namespace
