// What the capture tests share: a window stand-in that hands device messages to the capture
// object, a message box presenter that records instead of showing, and signal generators.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "message_box.h"
#include "scripted_wave.h"
#include "wave_capture.h"
#include "wave_message.h"

struct ShownBlock {
  SampleBlock block;
  BlockAnalysis analysis;
};

// Stands in for the main window: its message map sends MM_WIM_DATA to the capture object.
class CaptureWindow : public QObject {
 public:
  CaptureWindow()
      : capture(this, [this](const SampleBlock& block, const BlockAnalysis& analysis) {
          shown.push_back({block, analysis});
        }) {}

  bool event(QEvent* e) override {
    if (e->type() != WaveMessageEvent::EventType()) return QObject::event(e);
    ++messages;
    capture.MMWimData(static_cast<WaveMessageEvent*>(e)->Message());
    return true;
  }

  // Hands over every device message posted so far.
  void DeliverPosted() { QCoreApplication::sendPostedEvents(this, WaveMessageEvent::EventType()); }

  std::vector<ShownBlock> shown;
  int messages = 0;
  WaveCapture capture;  // last: destroyed first, while the recorders above still exist
};

struct Box {
  std::string text;
  std::string caption;
  unsigned flags = 0;
};

// Records every box. while_open runs inside Show, as the nested event loop of a real box would.
class RecordingPresenter : public MessageBoxPresenter {
 public:
  struct Log {
    std::vector<Box> boxes;
    std::function<void()> while_open;
  };
  explicit RecordingPresenter(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  int Show(QWidget*, const std::string& text, const std::string& caption, unsigned flags) override {
    log_->boxes.push_back({text, caption, flags});
    if (log_->while_open) {
      auto run = std::move(log_->while_open);  // once: a box opened inside runs nothing more
      log_->while_open = nullptr;
      run();
    }
    return IDOK;
  }

 private:
  std::shared_ptr<Log> log_;
};

// Installs a RecordingPresenter for the lifetime of this object.
class RecordedBoxes {
 public:
  RecordedBoxes() : log_(std::make_shared<RecordingPresenter::Log>()) {
    previous_ = SetMessageBoxPresenter(std::make_unique<RecordingPresenter>(log_));
  }
  ~RecordedBoxes() { SetMessageBoxPresenter(std::move(previous_)); }
  const std::vector<Box>& boxes() const { return log_->boxes; }
  void WhileNextOpen(std::function<void()> run) { log_->while_open = std::move(run); }

 private:
  std::shared_ptr<RecordingPresenter::Log> log_;
  std::unique_ptr<MessageBoxPresenter> previous_;
};

inline std::function<std::int16_t(std::int64_t)> Sine(double hz, double amplitude) {
  return [hz, amplitude](std::int64_t n) {
    return static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * n / kSampleRate)));
  };
}

// Every sample tells where it was recorded, so a block shows which stretch it came from.
inline std::int16_t Ramp(std::int64_t n) { return static_cast<std::int16_t>(n % 32749 - 16000); }

// The stretch of the signal that the index-th recorded block holds.
inline SampleBlock BlockOf(const std::function<std::int16_t(std::int64_t)>& signal, int index) {
  SampleBlock block;
  for (int i = 0; i < kBlockLength; ++i) block[i] = signal(std::int64_t{index} * kBlockLength + i);
  return block;
}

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
