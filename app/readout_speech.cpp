#include "readout_speech.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <limits>

#include "image.h"
#include "settings_text.h"
#include "shape.h"
#include "main_window.h"
#include "track_bar.h"

namespace {

constexpr char kNoReadingYet[] = "no reading yet";
constexpr char kNoSteadyReading[] = "no steady reading";
constexpr char kStopped[] = "stopped";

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

// The cents meter offers its position as a value only while it shows a steady reading; after an
// unsteady block or Stop it stays where it was on screen, but tells a screen reader no number.
class MeterAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit MeterAccessible(TTrackBar* meter) : QAccessibleWidget(meter, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) {
      return Meter()->HoldsReading() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    }
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return Meter()->value(); }
  void setCurrentValue(const QVariant&) override {}  // only the readings move it
  QVariant maximumValue() const override { return Meter()->maximum(); }
  QVariant minimumValue() const override { return Meter()->minimum(); }
  QVariant minimumStepSize() const override { return 1; }

 private:
  TTrackBar* Meter() const { return static_cast<TTrackBar*>(widget()); }
};

// The readout a screen reader user tabs to. A screen reader reads the focused object afresh when
// its value changes (a change of name alone reaches Orca as an object, not as words, and is
// dropped), and the value here counts the phrases announced. Orca says a focused object of most
// roles with its role after the name ("A, 2 cents flat comment") or nothing at all; an animation
// is said as its name alone, which is what the phrases need.
class ReadoutAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ReadoutAccessible(ReadoutAnnouncer* announcer)
      : QAccessibleWidget(announcer, QAccessible::Animation), announcer_(*announcer) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return QStringLiteral("Note");
    return QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return announcer_.Announced(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return std::numeric_limits<int>::max(); }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  const ReadoutAnnouncer& announcer_;
};

// The oscilloscope is a picture to a screen reader, not an empty panel.
QAccessibleInterface* ControlAccessible(const QString&, QObject* object) {
  if (auto* announcer = dynamic_cast<ReadoutAnnouncer*>(object)) {
    return new ReadoutAccessible(announcer);
  }
  if (auto* image = dynamic_cast<TImage*>(object)) {
    return new QAccessibleWidget(image, QAccessible::Graphic);
  }
  if (auto* meter = dynamic_cast<TTrackBar*>(object)) return new MeterAccessible(meter);
  return nullptr;
}

// The meter shows the reading's position (the block's readout has moved it) or no reading; a
// screen reader hears of a lost value by the words, as a value change needs a value.
void MeterWords(TForm1& form, bool holds, const QString& words) {
  if (!holds) form.TrackBar1->DropReading();
  SetDescription(form.TrackBar1, words);
}

double SecondsSince(const QElapsedTimer& elapsed) {
  return static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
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

QString NoteSpeech(const QString& note_words, int cents) {
  return QStringLiteral("Note %1, %2").arg(note_words, CentsSpeech(cents));
}

void ProvideAccessibleControls() { QAccessible::installFactory(ControlAccessible); }

void DescribeControls(TForm1& form) {
  new ReadoutAnnouncer(form.GroupBox2, form.Shape2->geometry(), form.Button1);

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

void SpeakBlock(TForm1& form, const BlockAnalysis& analysis, const TunedReading* reading) {
  SetName(form.FreqLabel, FrequencySpeech(form.FreqLabel->text(), analysis));
  if (reading == nullptr) {
    // The meter keeps its last position on screen, but no longer claims it as a reading.
    SetName(form.NoteLabel, QStringLiteral("Note, ") + kNoSteadyReading);
    SetName(form.CentLabel, QStringLiteral("Cents, ") + kNoSteadyReading);
    MeterWords(form, false, kNoSteadyReading);
    if (ReadoutAnnouncer* announcer = Announcer(form)) announcer->Block(analysis, QString(), 0);
  } else {
    const int cents = reading->Note.Cents;
    const QString note = NoteWords(*reading, form.Settings().Tuning);
    SetName(form.NoteLabel, NoteSpeech(note, cents));
    SetName(form.CentLabel, CentsSpeech(cents));
    MeterWords(form, true, CentsSpeech(cents));
    if (ReadoutAnnouncer* announcer = Announcer(form)) announcer->Block(analysis, note, cents);
  }
}

void SpeakString(TForm1& form, const BlockAnalysis& analysis, const QString& string_words,
                 int cents) {
  SetName(form.FreqLabel, FrequencySpeech(form.FreqLabel->text(), analysis));
  const QString string = QStringLiteral("string ") + string_words;
  SetName(form.NoteLabel, QStringLiteral("String %1, %2").arg(string_words, CentsSpeech(cents)));
  SetName(form.CentLabel, CentsSpeech(cents));
  MeterWords(form, true, CentsSpeech(cents));
  if (ReadoutAnnouncer* announcer = Announcer(form)) announcer->Block(analysis, string, cents);
}

void SpeakRecording(TForm1& form, bool recording) {
  if (!recording) {
    // The last reading stays on screen; its words say it is no longer live.
    SetName(form.FreqLabel,
            QStringLiteral("Frequency %1 hertz, %2").arg(form.FreqLabel->text(), kStopped));
    SetName(form.NoteLabel, QStringLiteral("Note, ") + kStopped);
    SetName(form.CentLabel, QStringLiteral("Cents, ") + kStopped);
    MeterWords(form, false, kStopped);
  }
  if (ReadoutAnnouncer* announcer = Announcer(form)) announcer->Recording(recording);
}

ReadoutAnnouncer::ReadoutAnnouncer(QWidget* parent, const QRect& panel, QWidget* previous)
    : QWidget(parent), previous_(previous) {
  setObjectName(QStringLiteral("NoteAnnouncer"));
  setGeometry(panel);
  setAttribute(Qt::WA_TransparentForMouseEvents);  // the panel beneath stays as it is
  elapsed_.start();
  clock_ = [this] { return SecondsSince(elapsed_); };
  QAccessible::installActivationObserver(this);
  accessibilityActiveChanged(QAccessible::isActive());
}

ReadoutAnnouncer::~ReadoutAnnouncer() { QAccessible::removeActivationObserver(this); }

void ReadoutAnnouncer::accessibilityActiveChanged(bool active) {
  active_ = active;
  setFocusPolicy(active ? Qt::TabFocus : Qt::NoFocus);
  if (active) QWidget::setTabOrder(previous_, this);
}

void ReadoutAnnouncer::Block(const BlockAnalysis& analysis, const QString& note, int cents) {
  Announce(pace_.Block(analysis, note, cents, clock_()));
}

void ReadoutAnnouncer::Recording(bool recording) {
  Announce(pace_.Recording(recording, clock_()));
}

// Only the focused readout speaks: elsewhere a change is noise a screen reader drops.
void ReadoutAnnouncer::Announce(const QString& phrase) {
  if (phrase.isEmpty() || !hasFocus() || !active_) return;
  setAccessibleName(phrase);
  ++announced_;
  QAccessibleValueChangeEvent event(this, announced_);
  QAccessible::updateAccessibility(&event);
}

// Arriving at the readout, a screen reader reads its name: everything that holds now, note and
// cents, which no phrase cuts short.
void ReadoutAnnouncer::focusInEvent(QFocusEvent* event) {
  setAccessibleName(pace_.Focused(clock_()));
  QWidget::focusInEvent(event);
}

void ReadoutAnnouncer::focusOutEvent(QFocusEvent* event) {
  setAccessibleName(QString());
  QWidget::focusOutEvent(event);
}

ReadoutAnnouncer* Announcer(TForm1& form) {
  for (QObject* child : form.GroupBox2->children()) {
    if (auto* announcer = dynamic_cast<ReadoutAnnouncer*>(child)) return announcer;
  }
  return nullptr;
}
