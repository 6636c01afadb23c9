#include "readout_speech.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "image.h"
#include "main_window.h"
#include "track_bar.h"

namespace {

constexpr char kNoReadingYet[] = "no reading yet";
constexpr char kNoSteadyReading[] = "no steady reading";

// Every setting of a name or a description is passed on to the screen reader; a steady tone gives
// the same words block after block, so they are set only when they differ.
void SetName(QWidget* control, const QString& name) {
  if (control->accessibleName() != name) control->setAccessibleName(name);
}
void SetDescription(QWidget* control, const QString& description) {
  if (control->accessibleDescription() != description) {
    control->setAccessibleDescription(description);
  }
}

// The oscilloscope is a picture to a screen reader, not an empty panel.
QAccessibleInterface* ScopeAccessible(const QString&, QObject* object) {
  if (auto* image = dynamic_cast<TImage*>(object)) {
    return new QAccessibleWidget(image, QAccessible::Graphic);
  }
  return nullptr;
}

}  // namespace

QString CentsSpeech(int cents) {
  if (cents == 0) return QStringLiteral("in tune");
  const int size = std::abs(cents);
  return QStringLiteral("%1 %2 %3")
      .arg(size)
      .arg(size == 1 ? QStringLiteral("cent") : QStringLiteral("cents"))
      .arg(cents > 0 ? QStringLiteral("sharp") : QStringLiteral("flat"));
}

QString FrequencySpeech(const QString& frequency_text, const BlockAnalysis& analysis) {
  QString speech = QStringLiteral("Frequency %1 hertz, %2")
                       .arg(frequency_text, analysis.Stable ? QStringLiteral("steady")
                                                            : QStringLiteral("unsteady"));
  if (analysis.Overload) speech += QStringLiteral(", too loud");
  return speech;
}

QString NoteSpeech(const NoteReading& reading) {
  return QStringLiteral("Note %1, %2")
      .arg(QString::fromStdString(reading.NoteName), CentsSpeech(reading.Cents));
}

void DescribeControls(TForm1& form) {
  static const bool kFactoryInstalled = [] {
    QAccessible::installFactory(ScopeAccessible);
    return true;
  }();
  (void)kFactoryInstalled;

  SetName(form.FreqLabel, QStringLiteral("Frequency, ") + kNoReadingYet);
  SetDescription(form.FreqLabel, QStringLiteral("Pitch of the sound at the input, in hertz"));
  SetName(form.Label2, QStringLiteral("hertz"));
  SetName(form.NoteLabel, QStringLiteral("Note, ") + kNoReadingYet);
  SetDescription(form.NoteLabel,
                 QStringLiteral("Nearest note of the equal-tempered scale and how far off it is"));
  SetName(form.CentLabel, QStringLiteral("Cents, ") + kNoReadingYet);
  SetName(form.TrackBar1, QStringLiteral("Cents deviation"));
  SetDescription(form.TrackBar1, kNoReadingYet);
  SetName(form.Image1, QStringLiteral("Oscilloscope"));
  SetDescription(form.Image1,
                 QStringLiteral("Trace of the first 18 milliseconds of each block, with guide "
                                "lines at plus and minus the block's RMS level"));
  SetDescription(form.Button2,
                 QStringLiteral("Show what the default sound output and input devices support"));
}

void SpeakFrequency(TForm1& form, const BlockAnalysis& analysis) {
  SetName(form.FreqLabel, FrequencySpeech(form.FreqLabel->text(), analysis));
}

void SpeakNote(TForm1& form, const NoteReading* reading) {
  if (reading == nullptr) {
    // The meter keeps its last position, and so its description.
    SetName(form.NoteLabel, QStringLiteral("Note, ") + kNoSteadyReading);
    SetName(form.CentLabel, QStringLiteral("Cents, ") + kNoSteadyReading);
    return;
  }
  const QString cents = CentsSpeech(reading->Cents);
  SetName(form.NoteLabel, NoteSpeech(*reading));
  SetName(form.CentLabel, cents);
  SetDescription(form.TrackBar1, cents);
}
