#include "main_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcutEvent>
#include <chrono>

#include "assisted_analysis.h"
#include "device_report.h"
#include "history_window.h"
#include "message_box.h"
#include "readout_speech.h"
#include "screen_fit.h"

TForm1* Form1 = nullptr;

namespace {

constexpr const char* kOpenFailedCaption = "Failed to open waveform input device.";

// A block is due every 4096 / 44100 s; one more second without one and the reading is stale.
constexpr std::chrono::milliseconds kLateAfter{1000 + kBlockLength * 1000 / kSampleRate};

}  // namespace

TForm1::TForm1(QWidget* owner) : QWidget(owner), capture_(*this) {
  ProvideAccessibleControls();
  CreateControls();
  SetTabOrder();
  DescribeControls(*this);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  for (QPushButton* button : {Button1, Button2, StopButton}) button->installEventFilter(this);
  CreateSettingsControls();
  AddMenuAction(kPitchHistoryMenuText, [this] { ShowPitchHistory(); });
  DrawScopeGuides();
  late_.setSingleShot(true);
  late_.setInterval(kLateAfter);
  connect(&late_, &QTimer::timeout, this, [this] {
    if (capture_.Capturing != 0) ShowRecordingLost();
  });
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::BlockCaptured(const SampleBlock& block, const BlockAnalysis& analysis) {
  late_.start();
  FollowStrums(block);
  // The history hears of a block after the window has shown it, and only while it is open.
  const bool history_open = history_ != nullptr && history_->isVisible();
  if (settings_.Assisted) {
    const AssistedAnalysis reading = reader_.Read(block, analysis);
    ShowBlock(block, reading.Analysis);
    if (history_open) history_->AddReading(HistoryReading(reading.Analysis, reading.Assisted()));
  } else {
    reader_.Forget();
    ShowBlock(block, analysis);
    if (history_open) history_->AddReading(HistoryReading(analysis, false));
  }
}

PitchReading TForm1::HistoryReading(const BlockAnalysis& analysis, bool assisted) const {
  return analysis.Stable ? ReadPitch(analysis.Frequency, naming_, assisted) : PitchReading{};
}

// The open failure is the application's box under a caption of its own; the others are the
// window's, under the default caption.
void TForm1::CaptureFailed(const CaptureFailure& failure) {
  if (failure.Ended()) ShowRecordingLost();
  if (failure.reason == CaptureFailure::Reason::kOpen) {
    ApplicationMessageBox(failure.text.c_str(), kOpenFailedCaption, MB_OK | MB_ICONWARNING);
  } else {
    MessageBoxA(this, failure.text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
  }
}

void TForm1::SoundDropped(std::int64_t /*frames*/) {
  if (capture_.Capturing != 0) ShowRecordingLost();
}

void TForm1::ShowPitchHistory() {
  if (history_ == nullptr) {
    history_ = new PitchHistoryWindow(this);
    // Placed once: opened again, it comes back where it was left.
    PlaceBeside(*history_, *this);
  }
  history_->show();
  history_->raise();
  history_->activateWindow();
}

void TForm1::Button1Click() {
  reader_.Forget();  // a new recording does not follow the last block heard
  RestartStrums();
  capture_.Start();
  if (capture_.Capturing == 0) return;
  late_.start();
  SpeakRecording(*this, true);
}

void TForm1::StopButtonClick() {
  capture_.Stop();
  SpeakRecording(*this, capture_.Capturing != 0);
}

void TForm1::Button2Click() { ShowDeviceReport(); }

void TForm1::FormClose() { capture_.Close(); }

// A button clicks a moment (100 ms) after its access key, as it pops up again; a press of the same
// key in that moment adds nothing. But Qt drops a press even when the other button's key came in
// between, so Alt+P, Alt+S, Alt+P within the moment clicked Stop, then Start, and ended recording.
// Such a press starts the moment again: the buttons click in the order their keys were last pressed.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Outside a dialog a push button takes Space only; Enter on the focused one presses it too.
  if (event->type() == QEvent::KeyPress &&
      (watched == Button1 || watched == Button2 || watched == StopButton)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key->isAutoRepeat()) {
      static_cast<QPushButton*>(watched)->animateClick();
      return true;
    }
  }
  if (event->type() == QEvent::Shortcut && (watched == Button1 || watched == StopButton) &&
      !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
    auto* button = static_cast<QPushButton*>(watched);
    const bool other_key_between = last_access_key_ != nullptr && last_access_key_ != watched;
    last_access_key_ = watched;
    if (button->isDown() && other_key_between) {
      button->animateClick();  // restarts the moment
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}
