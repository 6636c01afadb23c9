// The tuner's one window: three readouts, the cents meter, the oscilloscope and the buttons that
// start and stop recording. It owns the recording cycle, which answers the device's messages on
// the window's thread and tells the window of each block and failure.
#pragma once

#include <QTimer>
#include <QWidget>

#include "block_analysis.h"
#include "capture_events.h"
#include "sample_block.h"
#include "wave_capture.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TImage;
class TShape;
class TTrackBar;

class TForm1 : public QWidget, public CaptureEvents {
 public:
  explicit TForm1(QWidget* owner = nullptr);
  ~TForm1() override;

  // Controls, in declaration order of the form; the window owns them.
  QGroupBox* GroupBox1 = nullptr;
  TShape* Shape1 = nullptr;
  QLabel* FreqLabel = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* Button1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  TShape* Shape2 = nullptr;
  QLabel* NoteLabel = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  TTrackBar* TrackBar1 = nullptr;
  QLabel* CentLabel = nullptr;
  QPushButton* Button2 = nullptr;
  TImage* Image1 = nullptr;
  QPushButton* StopButton = nullptr;
  QLabel* Label1 = nullptr;

  // The empty oscilloscope: white area and the two guides at +-1 RMS level.
  void DrawScopeGuides();
  // One analysed block on screen: frequency and its colour, note, cents, meter and trace.
  void ShowBlock(const SampleBlock& block, const BlockAnalysis& analysis);
  // Each recorded block: ShowBlock with the exact analysis, or in assisted mode with the assisted
  // reading of the block.
  void BlockCaptured(const SampleBlock& block, const BlockAnalysis& analysis) override;
  // A recording failure in a warning box; one that ended the recording shows it ended first.
  void CaptureFailed(const CaptureFailure& failure) override;

  // Assisted mode (off unless asked for): steady readings also for harmonic-rich sound.
  void SetAssistedReading(bool on) { assisted_reading_ = on; }
  bool AssistedReading() const { return assisted_reading_; }
  // The recording ended without the user, or its blocks are late: the last frequency stays, shown
  // as not steady (dark green, note and cents blank), so nothing on screen looks live. The trace
  // stays.
  void ShowRecordingLost();

  // Handlers.
  void Button1Click();
  void StopButtonClick();
  void Button2Click();
  void FormClose();

  // The recording cycle with its buffers, headers, device handle and flags.
  WaveCapture& Capture() { return capture_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;  // the buttons' access keys

 private:
  void CreateControls();
  void SetTabOrder();
  void DrawTrace(const SampleBlock& block, int scale);
  void ShowReading(const BlockAnalysis& analysis);  // the readouts and the meter

  float last_frequency_ = 440.0f;  // the one shown; at first as the designed caption reads
  QObject* last_access_key_ = nullptr;  // the button whose access key was pressed last
  WaveCapture capture_;
  bool assisted_reading_ = false;
  // Runs out when no block has come for a second past its due time (a server that has stopped
  // answering): the readout then shows that nothing live is heard, until blocks come again.
  QTimer late_;
};

// The application's main window, set while it exists.
extern TForm1* Form1;
