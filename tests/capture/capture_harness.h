// What the capture tests share: a window stand-in that owns the capture object and records what it
// is told, signal generators and a fixture over a scripted device.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "capture_events.h"
#include "scripted_wave.h"
#include "signals.h"
#include "wave_capture.h"
#include "wave_message.h"

struct ShownBlock {
  SampleBlock block;
  BlockAnalysis analysis;
};

// Stands in for the main window: the owner of the capture object, which records what it is told,
// and counts the device messages that reach the capture object's target.
class CaptureWindow : public QObject, public CaptureEvents {
 public:
  CaptureWindow() { capture.MessageTarget()->installEventFilter(this); }

  void BlockCaptured(const SampleBlock& block, const BlockAnalysis& analysis) override {
    shown.push_back({block, analysis});
  }
  void CaptureFailed(const CaptureFailure& failure) override {
    failures.push_back(failure);
    if (failure.Ended()) capturing_when_lost.push_back(capture.Capturing);
    // Where the window's box would run its nested event loop.
    if (while_next_failure) std::exchange(while_next_failure, nullptr)();
  }

  void SoundDropped(std::int64_t frames) override { dropped.push_back(frames); }

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == WaveMessageEvent::EventType()) {
      const UINT message = static_cast<WaveMessageEvent*>(e)->Message().Msg;
      if (message == MM_WIM_LOST) {
        ++lost_notices;
      } else if (message == MM_WIM_DATA) {
        ++messages;
      }
    }
    return QObject::eventFilter(watched, e);
  }

  // Hands over every device message posted so far.
  void DeliverPosted() {
    QCoreApplication::sendPostedEvents(capture.MessageTarget(), WaveMessageEvent::EventType());
  }

  std::vector<ShownBlock> shown;
  std::vector<CaptureFailure> failures;
  std::function<void()> while_next_failure;  // runs inside the next failure reported, once
  int messages = 0;      // MM_WIM_DATA
  int lost_notices = 0;  // MM_WIM_LOST
  std::vector<std::int64_t> dropped;  // samples, one entry a gap told
  std::vector<int> capturing_when_lost;  // Capturing as an ending failure came, once per such
  WaveCapture capture{*this};  // last: destroyed first, while the recorders above still exist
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

// A capture object on a window stand-in, over a scripted device.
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

  ScriptedWave wave;
  CaptureWindow window;
};
