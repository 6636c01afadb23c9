// Which handler answers which event: the device's buffer-full message goes to the block cycle,
// other messages change nothing; the buttons, their access keys and the close box reach the
// recording cycle and the device report; the cycle's failures show as the designed boxes.
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "image.h"
#include "scripted_caps.h"
#include "signals.h"
#include "track_bar.h"
#include "window_fixture.h"

namespace {

constexpr char kReportCaption[] = "Soundcard Device Capabilities";

class MessageMapTest : public WindowTest {
 protected:
  // Sends the message to where the device posts, as the message queue would deliver it.
  void Deliver(UINT number) {
    TMessage message;
    message.Msg = number;
    WaveMessageEvent event(message);
    QCoreApplication::sendEvent(capture().MessageTarget(), &event);
  }
  WaveCapture& capture() { return form.Capture(); }
};

// While idle the block cycle releases the buffer and flips the index, which shows that it ran.
TEST_F(MessageMapTest, BufferFullMessageGoesToTheBlockCycle) {
  ASSERT_EQ(capture().CurrentBuffer, 0);
  Deliver(MM_WIM_DATA);
  EXPECT_EQ(capture().CurrentBuffer, 1);
  ASSERT_EQ(wave.Calls().size(), 1u);
  EXPECT_EQ(wave.Calls()[0].rfind("waveInUnprepareHeader", 0), 0u) << wave.Calls()[0];
  Deliver(MM_WIM_DATA);
  EXPECT_EQ(capture().CurrentBuffer, 0);
}

TEST_F(MessageMapTest, OtherMessagesChangeNothing) {
  const UINT kOthers[] = {0x3BE /* input opened */, 0x3BF /* input closed */, 0x3C1, 0};
  for (UINT number : kOthers) {
    SCOPED_TRACE(number);
    Deliver(number);
    EXPECT_EQ(capture().CurrentBuffer, 0);
    EXPECT_TRUE(wave.Calls().empty());
  }
}

// Start, a block from the device, Stop: the whole road of a block through the window.
TEST_F(MessageMapTest, StartShowsEachRecordedBlockAndStopEndsIt) {
  wave.SetSignal(testsig::SineSignal(440.0, 10000.0));
  form.Button1->click();
  ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text;
  ASSERT_EQ(capture().Capturing, 1);

  ASSERT_TRUE(wave.CompleteOne());
  QCoreApplication::sendPostedEvents(capture().MessageTarget(), WaveMessageEvent::EventType());
  EXPECT_NEAR(form.FreqLabel->text().toDouble(), 440.0, 0.5);
  EXPECT_EQ(form.NoteLabel->text(), "A");

  form.StopButton->click();
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(wave.OpenDevices(), 0);
}

TEST_F(MessageMapTest, AccessKeysPressStartAndStop) {
  ShowActive();
  QSignalSpy start(form.Button1, &QPushButton::clicked);
  QSignalSpy stop(form.StopButton, &QPushButton::clicked);

  // A button pressed by its key clicks when it pops up again, a moment later.
  QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(start.wait(1000)) << "Alt+S did not press Start";
  EXPECT_EQ(start.count(), 1);
  EXPECT_EQ(capture().Capturing, 1);

  QTest::keyClick(&form, Qt::Key_P, Qt::AltModifier);
  ASSERT_TRUE(stop.wait(1000)) << "Alt+P did not press Stop";
  EXPECT_EQ(stop.count(), 1);
  EXPECT_EQ(start.count(), 1);
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(wave.OpenDevices(), 0);
}

// The device lost its sound: the recording ends and the last frequency stays, no longer shown as a
// live reading (dark green even if it was too loud, note and cents blank); the meter and the trace
// keep what they showed. With no block yet, the designed caption is what stays.
TEST_F(MessageMapTest, LostStreamLeavesTheLastFrequencyNotSteady) {
  struct Case {
    const char* name;
    double amplitude;  // 0: the loss comes before any block
  };
  for (const Case& c : {Case{"steady", 10000.0}, Case{"too loud", 30000.0}, Case{"no block", 0}}) {
    SCOPED_TRACE(c.name);
    RecordedBoxes shown;
    TForm1 window;
    wave.SetSignal(testsig::SineSignal(440.0, c.amplitude));
    window.Button1->click();
    ASSERT_EQ(window.Capture().Capturing, 1);
    if (c.amplitude > 0) {
      ASSERT_TRUE(wave.CompleteOne());
      QCoreApplication::sendPostedEvents(window.Capture().MessageTarget(),
                                         WaveMessageEvent::EventType());
      ASSERT_EQ(window.NoteLabel->text(), "A");
    }
    const QString frequency = window.FreqLabel->text();
    const int meter = window.TrackBar1->value();
    const QImage trace = window.Image1->Bitmap().copy();

    ASSERT_TRUE(wave.LoseStream(MMSYSERR_NODEVICE, "The audio server stopped while recording (x)"));
    QCoreApplication::sendPostedEvents(window.Capture().MessageTarget(),
                                         WaveMessageEvent::EventType());

    ASSERT_EQ(shown.boxes().size(), 1u);
    EXPECT_EQ(shown.boxes()[0].text, "The audio server stopped while recording (x)");
    EXPECT_EQ(shown.boxes()[0].caption, "Error");
    EXPECT_EQ(shown.boxes()[0].owner, &window);
    EXPECT_EQ(window.Capture().Capturing, 0);
    EXPECT_EQ(window.FreqLabel->text(), frequency);
    EXPECT_EQ(window.FreqLabel->palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(window.NoteLabel->text(), "");
    EXPECT_EQ(window.CentLabel->text(), "");
    EXPECT_EQ(window.TrackBar1->value(), meter);
    EXPECT_EQ(window.Image1->Bitmap(), trace);

    // Stop has nothing to do; Start records again.
    window.StopButton->click();
    window.Button1->click();
    EXPECT_EQ(window.Capture().Capturing, 1);
    EXPECT_EQ(shown.boxes().size(), 1u);
  }
}

// Alt+S and Alt+P pressed in quick succession: the key pressed last decides, so a run that ends
// on Alt+P ends stopped. A button clicks a moment after its key; a press of the same key in that
// moment adds nothing, but a Start pressed in between must not get the last word.
TEST_F(MessageMapTest, QuickKeysEndingOnStopEndStopped) {
  struct Press {
    Qt::Key key;
    int wait_ms;  // after it
  };
  std::vector<Press> storm;  // 200 pairs, 0 to 10 ms apart
  std::mt19937 random(12);
  std::uniform_int_distribution<int> gap(0, 10);
  for (int i = 0; i < 200; ++i) {
    storm.push_back({Qt::Key_S, gap(random)});
    storm.push_back({Qt::Key_P, gap(random)});
  }
  const struct {
    const char* name;
    std::vector<Press> presses;
  } kRuns[] = {
      // Stop's click is still to come when Start is pressed; the second Alt+P comes after both.
      {"stop, start, stop", {{Qt::Key_P, 30}, {Qt::Key_S, 10}, {Qt::Key_P, 0}}},
      {"start, stop, start, stop", {{Qt::Key_S, 30}, {Qt::Key_P, 30}, {Qt::Key_S, 10}, {Qt::Key_P, 0}}},
      {"a storm", storm},
  };
  ShowActive();
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.name);
    for (const Press& press : run.presses) {
      QTest::keyClick(&form, press.key, Qt::AltModifier);
      // Paces the input, not a wait for an outcome: whatever the gaps turn out to be on a loaded
      // machine, the last key must decide. The outcome is awaited below.
      QTest::qWait(press.wait_ms);
    }
    // A pressed button clicks as it pops up again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !form.Button1->isDown() && !form.StopButton->isDown(); }, 5000));
    EXPECT_EQ(capture().Capturing, 0);
    EXPECT_EQ(wave.OpenDevices(), 0);
  }
}

// Each failure of the recording cycle as the window shows it: a warning box with the designed words,
// the open failure as the application's box under its own caption, the others as the window's
// under the default one. The readouts stay as they were.
TEST_F(MessageMapTest, RecordingFailuresShowTheDesignedBoxes) {
  QObject application_window;
  boxes.SetApplicationWindow([&] { return &application_window; });
  struct Case {
    const char* name;
    std::function<void(ScriptedWave&)> script;
    int blocks;        // blocks the device fills after Start
    const char* text;  // null: the layer's text for the open failure
    const char* caption;
    bool application_box;
    int capturing;
  };
  const Case cases[] = {
      {"open fails", [](ScriptedWave& w) { w.FailOpen(MMSYSERR_NODEVICE); }, 0, nullptr,
       "Failed to open waveform input device.", true, 0},
      {"first buffer refused", [](ScriptedWave& w) { w.FailAddBuffer(0, MMSYSERR_NOMEM); }, 0,
       "Failed to read block from device", "Error", false, 0},
      {"start refused", [](ScriptedWave& w) { w.FailStart(MMSYSERR_ERROR); }, 0,
       "Failed to start recording", "Error", false, 0},
      {"buffer refused again", [](ScriptedWave& w) { w.FailAddBuffer(2, MMSYSERR_NOMEM); }, 1,
       "Failed to read block from device", "Error", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedWave device;
    device.SetCompleteWhileWaiting(true);
    TForm1 window;
    c.script(device);
    const size_t before = boxes.boxes().size();

    window.Button1->click();
    for (int k = 0; k < c.blocks; ++k) {
      ASSERT_TRUE(device.CompleteOne());
      QCoreApplication::sendPostedEvents(window.Capture().MessageTarget(),
                                         WaveMessageEvent::EventType());
    }

    ASSERT_EQ(boxes.boxes().size(), before + 1);
    const ShownBox& box = boxes.boxes().back();
    if (c.text != nullptr) {
      EXPECT_EQ(box.text, c.text);
    } else {
      EXPECT_EQ(box.text, "No audio server or recording device is available");
    }
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.flags, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(box.owner, c.application_box ? &application_window : &window);
    EXPECT_EQ(window.Capture().Capturing, c.capturing);
    if (c.blocks == 0) {
      EXPECT_EQ(window.FreqLabel->text(), "440.0");
    }
  }
}

TEST_F(MessageMapTest, ClosingTheWindowClosesTheDevice) {
  form.show();
  form.Button1->click();
  ASSERT_EQ(wave.OpenDevices(), 1);
  EXPECT_TRUE(form.close());
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(wave.OpenDevices(), 0);
}

TEST_F(MessageMapTest, ClosingWhileIdleLeavesTheDeviceAlone) {
  form.show();
  EXPECT_TRUE(form.close());
  EXPECT_TRUE(wave.Calls().empty());
}

TEST_F(MessageMapTest, DevCapsShowsTheReport) {
  ScriptedCaps caps;
  WAVEINCAPSA input{};
  std::snprintf(input.szPname, sizeof input.szPname, "Test microphone");
  input.dwFormats = WAVE_FORMAT_4M16;
  caps.SetInCaps(input);

  form.Button2->click();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, kReportCaption);
  EXPECT_NE(boxes.boxes()[0].text.find("Test microphone"), std::string::npos);
  EXPECT_EQ(capture().Capturing, 0) << "the report changes no state";
}

}  // namespace
