// The recording cycle: two buffers circulate through the default input; each one handed back is
// analysed, shown and queued again. Runs on the window's thread only; the device talks to it by
// posting MM_WIM_DATA to the notification window.
#pragma once

#include <functional>
#include <string>

#include "block_analysis.h"
#include "recording_format.h"
#include "sample_block.h"
#include "wave_audio.h"
#include "wave_message.h"

class QObject;

class WaveCapture {
 public:
  using BlockSink = std::function<void(const SampleBlock&, const BlockAnalysis&)>;
  using LossSink = std::function<void()>;

  // window: where the device posts MM_WIM_DATA; show: called once per analysed block; lost:
  // called when the device lost its sound and the recording has ended, before the box says why.
  WaveCapture(QObject* window, BlockSink show, LossSink lost = {});
  ~WaveCapture();
  WaveCapture(const WaveCapture&) = delete;
  WaveCapture& operator=(const WaveCapture&) = delete;

  void Start();                             // the Start button
  void MMWimData(const TMessage& message);  // one buffer handed back
  // The device lost its sound (MM_WIM_LOST; text says why): the recording ends as Stop ends it,
  // and one box shows text (with no text, the code's: waveInGetErrorTextA). MMWimData passes an
  // MM_WIM_LOST it is given on to here.
  void MMWimLost(const TMessage& message, const std::string& text);
  void Stop();                              // the Stop button
  void Close();                             // the window closes

  // State, named as the window's fields.
  alignas(8) char SampleBuffers[kBufferCount][kBufferBytes] = {};
  int CurrentBuffer = 0;
  int Capturing = 0;
  HWAVEIN WaveIn = nullptr;
  WAVEHDR WaveHeaders[kBufferCount] = {};

 private:
  enum class Reset { kOnlyIfHung, kAtOnce };

  bool ReleaseHeader(WAVEHDR& header);
  bool QueueBuffer(int index);
  void ShowDeviceFailure(const char* text);
  void ReleaseDevice(Reset reset);

  QObject* window_;
  BlockSink show_;
  LossSink lost_;
  bool device_open_ = false;  // WaveIn names an open device
  int queued_ = 0;            // buffers handed to the open device whose message is still to come
  int late_messages_ = 0;     // messages still to come from devices already closed
};
