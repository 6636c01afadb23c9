// One analysed block on screen, and the oscilloscope it is traced on.
#include <QLabel>
#include <cmath>

#include "frequency_text.h"
#include "image.h"
#include "main_window.h"
#include "reading_state.h"
#include "readout_colours.h"
#include "readout_speech.h"
#include "settings_text.h"
#include "string_match.h"
#include "string_row.h"
#include "track_bar.h"

namespace {

// Oscilloscope geometry: one LevelAll of signal is 32 pixels around the zero line, so the guides
// mark +1 and -1 RMS level; positive samples go up.
constexpr int kZeroLine = 72;
constexpr int kPixelsPerLevel = 32;
constexpr int kUpperGuide = kZeroLine - kPixelsPerLevel;  // 40
constexpr int kLowerGuide = kZeroLine + kPixelsPerLevel;  // 104
constexpr int kClearRight = 200;  // beyond the bitmap on purpose: the whole area is covered
constexpr int kClearBottom = 150;
constexpr int kGuideEnd = 800;
constexpr int kTracePoints = 200;
constexpr int kSamplesPerPoint = 4;

void SetTextColour(QLabel* label, const QColor& colour) {
  if (label->palette().color(QPalette::WindowText) == colour) return;  // spare a repaint
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

}  // namespace

void TForm1::DrawScopeGuides() {
  TCanvas canvas(*Image1);
  canvas.FillRect(0, 0, kClearRight, kClearBottom);
  canvas.MoveTo(0, kUpperGuide);
  canvas.LineTo(kGuideEnd, kUpperGuide);
  canvas.MoveTo(0, kLowerGuide);
  canvas.LineTo(kGuideEnd, kLowerGuide);
}

void TForm1::DrawTrace(const SampleBlock& block, int scale) {
  TCanvas canvas(*Image1);
  for (int k = 0; k < kTracePoints; ++k) {
    const int sample = block[static_cast<std::size_t>(k * kSamplesPerPoint)];
    const int y = kZeroLine - (sample * kPixelsPerLevel) / scale;  // integer division, toward zero
    if (k == 0) {
      canvas.MoveTo(k, y);
    } else {
      canvas.LineTo(k, y);
    }
  }
}

void TForm1::ShowBlock(const SampleBlock& block, const BlockAnalysis& analysis) {
  ShowReading(analysis);
  DrawScopeGuides();
  DrawTrace(block, analysis.LevelAll == 0 ? 1 : analysis.LevelAll);  // silence must not divide by 0
}

void TForm1::ShowRecordingLost() {
  // Neither steady nor red: nothing is being heard.
  BlockAnalysis reading;
  reading.Frequency = last_frequency_;
  ShowReading(reading);
  SpeakRecording(*this, false);
}

void TForm1::ShowReading(const BlockAnalysis& analysis) {
  last_frequency_ = analysis.Frequency;
  SetTextColour(FreqLabel, ShadeOf(ColourOf(StateOf(analysis))));
  ShowStateWord(analysis);
  FreqLabel->setText(QString::fromStdString(FrequencyText(analysis.Frequency)));
  if (!strings_.empty()) {
    ShowStringReading(analysis);
    return;
  }

  if (analysis.Stable) {
    const TunedReading tuned = naming_.Name(analysis.Frequency);
    const NoteReading& reading = tuned.Note;
    ShowNoteText(NoteText(tuned, settings_.Tuning));
    CentLabel->setText(QString::fromStdString(reading.CentsText));
    TrackBar1->ShowReading(reading.Cents);  // beyond +-50 (wide steps of a temperament) at the end
    SpeakBlock(*this, analysis, &tuned);
  } else {
    // The meter keeps its last position.
    NoteLabel->clear();
    CentLabel->clear();
    SpeakBlock(*this, analysis, nullptr);
  }
}

void TForm1::ShowStringReading(const BlockAnalysis& analysis) {
  if (!analysis.Stable) {
    NoteLabel->clear();
    CentLabel->clear();
    Strings->Light(std::nullopt);
    Strings->SetGuide(QString());
    SpeakBlock(*this, analysis, nullptr);
    return;
  }
  // The string, not the nearest note: a string far out of tune is named with the way to it.
  const StringReading reading = MatchString(strings_, held_, analysis.Frequency);
  const std::string& name = strings_[reading.Index].Name;
  const int cents = static_cast<int>(std::lround(reading.Cents));
  ShowNoteText(StringCaption(name));
  CentLabel->setText(QString::fromStdString(FormatCents(cents)));
  TrackBar1->ShowReading(cents);  // beyond +-50 at the end
  Strings->Light(reading.Index);
  Strings->SetGuide(reading.FarOut() ? QString::fromStdString(FarOutGuide(name, reading.Cents))
                                     : QString());
  SpeakString(*this, analysis, StringWords(name), cents);
}
