// DevCaps pressed while recording: the box is modal, but its event loop still hands the device's
// blocks to the capture cycle, so recording carries on behind it and is still running after.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include "device_records.h"
#include "device_report.h"
#include "recording_presenter.h"
#include "scripted_caps.h"
#include "scripted_wave.h"
#include "wave_capture.h"
#include "wave_message.h"

namespace {

// Stands in for the main window: owns the capture cycle and counts its blocks.
class RecordingWindow : public CaptureEvents {
 public:
  void BlockCaptured(const SampleBlock&, const BlockAnalysis&) override { ++blocks; }
  void CaptureFailed(const CaptureFailure&) override {}

  int blocks = 0;
  WaveCapture capture{*this};  // last: goes first, while the counter still exists
};

// The device fills its oldest buffer and the event loop runs, as it would under an open box.
void DeviceDeliversBlock(ScriptedWave& wave) {
  ASSERT_TRUE(wave.CompleteOne()) << "the device held no queued buffer";
  QCoreApplication::processEvents();
}

TEST(DevCapsWhileRecording, BlocksKeepArrivingBehindTheBox) {
  ScriptedCaps caps;
  caps.SetOutCaps(OutRecord("Speakers", 0xfff, WAVECAPS_VOLUME));
  caps.SetInCaps(InRecord("Microphone", WAVE_FORMAT_4M16));
  ScriptedWave wave;
  wave.SetCompleteWhileWaiting(true);
  RecordedBoxes boxes;
  RecordingWindow window;
  window.capture.Start();
  ASSERT_EQ(window.capture.Capturing, 1);
  DeviceDeliversBlock(wave);
  ASSERT_EQ(window.blocks, 1);

  int blocks_behind_box = 0;
  int capturing_in_box = 0;
  boxes.WhileOpen([&] {
    const int before = window.blocks;
    for (int i = 0; i < 3; ++i) DeviceDeliversBlock(wave);
    blocks_behind_box = window.blocks - before;
    capturing_in_box = window.capture.Capturing;
  });
  ShowDeviceReport();

  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Soundcard Device Capabilities");
  EXPECT_EQ(blocks_behind_box, 3);
  EXPECT_EQ(capturing_in_box, 1);
  // After the box: still recording, both buffers back with the device, the cycle in step.
  EXPECT_EQ(window.capture.Capturing, 1);
  EXPECT_EQ(wave.Queued(), 2);
  EXPECT_EQ(window.capture.CurrentBuffer, 0);  // four blocks: 0, 1, 0, 1
  DeviceDeliversBlock(wave);
  EXPECT_EQ(window.blocks, 5);

  window.capture.Stop();
  EXPECT_EQ(window.capture.Capturing, 0);
}

}  // namespace
