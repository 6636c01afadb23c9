// The recording cycle: two buffers circulate through the default input; each one handed back is
// analysed, reported and queued again. Runs on its owner's thread only; the device talks to it by
// posting MM_WIM_DATA to an object of its own, and it tells its owner through CaptureEvents.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "block_analysis.h"
#include "capture_events.h"
#include "recording_format.h"
#include "sample_block.h"
#include "wave_audio.h"
#include "wave_message.h"

class QObject;

class WaveCapture {
 public:
  // owner hears of every block and failure; it must outlive this object.
  explicit WaveCapture(CaptureEvents& owner);
  ~WaveCapture();
  WaveCapture(const WaveCapture&) = delete;
  WaveCapture& operator=(const WaveCapture&) = delete;

  void Start();                             // the Start button
  void MMWimData(const TMessage& message);  // one buffer handed back
  // The device lost its sound (MM_WIM_LOST; text says why): the recording ends as Stop ends it,
  // and the owner hears text (with no text, the code's: waveInGetErrorTextA). MMWimData passes an
  // MM_WIM_LOST it is given on to here.
  void MMWimLost(const TMessage& message, const std::string& text);
  // The device dropped sound between two buffers (MM_WIM_DROPPED): the owner hears how much.
  void MMWimDropped(const TMessage& message);
  void Stop();                              // the Stop button
  void Close();                             // the window closes

  // Where the device posts its messages: they reach MMWimData and MMWimLost from there.
  QObject* MessageTarget() const;

  // State, named as the window's fields.
  alignas(8) char SampleBuffers[kBufferCount][kBufferBytes] = {};
  int CurrentBuffer = 0;
  int Capturing = 0;
  HWAVEIN WaveIn = nullptr;
  WAVEHDR WaveHeaders[kBufferCount] = {};

 private:
  enum class Reset { kOnlyIfHung, kAtOnce };

  using Clock = std::chrono::steady_clock;

  // The handlers' work. A failure met there is only noted; the public handler tells it once its
  // work is done, since the owner's box runs a nested event loop in which these handlers run again
  // (the next block, a press of Start): nothing of the handler that failed may be left to run.
  void StartDevice();
  void HandleData(const TMessage& message);
  void HandleLost(const TMessage& message, const std::string& text);
  void TellFailure();

  bool ReleaseHeader(WAVEHDR& header);
  bool WaitAndRelease(WAVEHDR& header, Clock::time_point deadline);
  bool QueueBuffer(int index);
  void Report(CaptureFailure::Reason reason, std::string text);
  void ReleaseDevice(Reset reset);
  void CloseDevice();

  class DeviceMessages;  // the device's notification target
  CaptureEvents& owner_;
  std::unique_ptr<DeviceMessages> messages_;
  bool device_open_ = false;  // WaveIn names an open device
  int queued_ = 0;            // buffers handed to the open device whose message is still to come
  int late_messages_ = 0;     // messages still to come from devices already closed
  std::optional<CaptureFailure> failure_;  // met by the handler running, to be told at its end
};
