// What the capture tests share: a window stand-in that hands device messages to the capture
// object, recorded message boxes, signal generators and a fixture over a scripted device.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "recording_presenter.h"
#include "scripted_wave.h"
#include "signals.h"
#include "wave_capture.h"
#include "wave_message.h"

struct ShownBlock {
  SampleBlock block;
  BlockAnalysis analysis;
};

// Stands in for the main window: its message map sends MM_WIM_DATA and MM_WIM_LOST to the capture
// object.
class CaptureWindow : public QObject {
 public:
  CaptureWindow()
      : capture(
            this,
            [this](const SampleBlock& block, const BlockAnalysis& analysis) {
              shown.push_back({block, analysis});
            },
            [this] { capturing_when_lost.push_back(capture.Capturing); }) {}

  bool event(QEvent* e) override {
    if (e->type() != WaveMessageEvent::EventType()) return QObject::event(e);
    const auto* wave = static_cast<WaveMessageEvent*>(e);
    if (wave->Message().Msg == MM_WIM_LOST) {
      ++lost_notices;
      capture.MMWimLost(wave->Message(), wave->Text());
    } else {
      ++messages;
      capture.MMWimData(wave->Message());
    }
    return true;
  }

  // Hands over every device message posted so far.
  void DeliverPosted() { QCoreApplication::sendPostedEvents(this, WaveMessageEvent::EventType()); }

  std::vector<ShownBlock> shown;
  int messages = 0;      // MM_WIM_DATA
  int lost_notices = 0;  // MM_WIM_LOST
  std::vector<int> capturing_when_lost;  // Capturing as the loss was shown, once per loss shown
  WaveCapture capture;  // last: destroyed first, while the recorders above still exist
};

// The names of the calls made so far, without their arguments and results.
inline std::vector<std::string> CallNames(const ScriptedWave& wave) {
  std::vector<std::string> names;
  for (const std::string& call : wave.Calls()) names.push_back(call.substr(0, call.find(' ')));
  return names;
}

inline int CountCalls(const ScriptedWave& wave, const std::string& name) {
  const std::vector<std::string> names = CallNames(wave);
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// A capture object on a window stand-in, over a scripted device, with boxes recorded.
// The device works unless a test says otherwise: it fills buffers while the program waits.
class ScriptedCaptureTest : public ::testing::Test {
 protected:
  ScriptedCaptureTest() { wave.SetCompleteWhileWaiting(true); }

  WaveCapture& capture() { return window.capture; }

  // The device fills its oldest buffer and the window handles what has been posted.
  void CompleteBlock() {
    ASSERT_TRUE(wave.CompleteOne());
    window.DeliverPosted();
  }

  RecordedBoxes boxes;
  ScriptedWave wave;
  CaptureWindow window;
};
