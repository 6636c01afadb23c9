// What a screen reader says for the readouts: the frequency with its unit and verdict, the note
// with its deviation in words, the cents meter by name. The visible captions stay as they are;
// these are accessible names and descriptions only, set where the readouts change.
//
// A screen reader speaks changes only of the object that has the focus, and readings change 11
// times a second. So while assistive technology is active, a readout laid over the "Note" panel
// takes the keyboard focus (Tab from Start) and announces paced phrases (see SpeechPace) while it
// has it. It paints nothing; without assistive technology it takes no focus either, so the
// window's focus, tab order and pixels stay as designed.
#pragma once

#include <QAccessible>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <functional>

#include "block_analysis.h"
#include "speech_pace.h"
#include "tuned_naming.h"

class TForm1;

// "2 cents sharp", "1 cent flat", "in tune".
QString CentsSpeech(int cents);
// "Frequency 262.0 hertz, steady"; "unsteady" when the periods disagree; ", too loud" on overload.
QString FrequencySpeech(const QString& frequency_text, const BlockAnalysis& analysis);
// "Note C, 2 cents sharp", "Note B flat 4, in tune": the note in words (see NoteWords).
QString NoteSpeech(const QString& note_words, int cents);

// The meter's, the readout's and the oscilloscope's own accessible interfaces. Called before the
// controls are made: an object's interface is made at the first query and kept, and a slider is
// queried as soon as its range or value is set.
void ProvideAccessibleControls();
// Names and descriptions that do not change: the meter, the unit, the oscilloscope, the buttons,
// and the readouts' state before the first block.
void DescribeControls(TForm1& form);
// After a block's texts are set: the frequency readout, and the note, cents and meter when the
// reading is stable (reading is null when it is not), its note named as the form's tuning settings
// name it; the focused readout's phrase, if one is due.
void SpeakBlock(TForm1& form, const BlockAnalysis& analysis, const TunedReading* reading);
// The same for a reading measured from a string: "String A 2, 3 cents flat" for the note readout,
// "string A 2, 3 cents flat" for the focused readout; string_words as StringWords says them.
void SpeakString(TForm1& form, const BlockAnalysis& analysis, const QString& string_words,
                 int cents);
// The recording started or ended: no readout claims a steady reading once it has ended.
void SpeakRecording(TForm1& form, bool recording);

// The readout a screen reader user tabs to, and the phrases it announces: its accessible name is
// the latest phrase, and its value counts them, so that each one is a change a screen reader
// reads out.
class ReadoutAnnouncer : public QWidget, public QAccessible::ActivationObserver {
 public:
  // Laid over `panel` within `parent`, after `previous` in tab order.
  ReadoutAnnouncer(QWidget* parent, const QRect& panel, QWidget* previous);
  ~ReadoutAnnouncer() override;

  // note: the stable reading's note in words; empty when the reading is not stable.
  void Block(const BlockAnalysis& analysis, const QString& note, int cents);
  void Recording(bool recording);
  // Seconds on a steady clock; tests set their own.
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

  void accessibilityActiveChanged(bool active) override;
  int Announced() const { return announced_; }  // phrases announced so far

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Announce(const QString& phrase);

  QWidget* previous_;
  SpeechPace pace_;
  QElapsedTimer elapsed_;
  std::function<double()> clock_;
  int announced_ = 0;
  bool active_ = false;  // assistive technology, as the activation observer last heard
};

// The form's announcer (made by DescribeControls over the note's panel).
ReadoutAnnouncer* Announcer(TForm1& form);
