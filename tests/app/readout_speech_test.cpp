// What a screen reader is told about the readouts, read through Qt's accessibility interface
// after blocks are shown: the words must match what the window shows, follow every block, and
// leave the visible captions alone.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <utility>

#include "block_analysis.h"
#include "image.h"
#include "readout_speech.h"
#include "signals.h"
#include "speech_pace.h"
#include "scripted_wave.h"
#include "settings_text.h"
#include "track_bar.h"
#include "window_fixture.h"

namespace {

QAccessibleInterface* Accessible(QWidget* control) {
  return QAccessible::queryAccessibleInterface(control);
}
QString Name(QWidget* control) {
  QAccessibleInterface* face = Accessible(control);
  return face == nullptr ? QStringLiteral("<no interface>") : face->text(QAccessible::Name);
}
QString Description(QWidget* control) {
  QAccessibleInterface* face = Accessible(control);
  return face == nullptr ? QStringLiteral("<no interface>") : face->text(QAccessible::Description);
}

// The deviation the cents readout shows ("+12%", " -7%", " 0%") in words, worked out from the
// caption itself so that a sign mixed up anywhere shows.
QString WordsForCaption(QString caption) {
  caption.remove('%');
  const QString digits = caption.trimmed();
  if (digits == "0") return "in tune";
  const bool sharp = digits.startsWith('+');
  const QString size = digits.mid(1);
  return size + (size == "1" ? " cent " : " cents ") + (sharp ? "sharp" : "flat");
}

// The note the panel shows with the default settings (a letter, perhaps "#") in words.
QString WordsForNote(const QString& caption) {
  return caption.endsWith('#') ? caption.left(1) + " sharp" : caption;
}

using ReadoutSpeechTest = WindowTest;

TEST(CentsSpeech, SaysSizeAndDirection) {
  const std::pair<int, const char*> kCases[] = {
      {0, "in tune"},          {1, "1 cent sharp"},    {2, "2 cents sharp"},
      {-1, "1 cent flat"},     {-7, "7 cents flat"},   {49, "49 cents sharp"},
      {-50, "50 cents flat"},
  };
  for (const auto& [cents, words] : kCases) EXPECT_EQ(CentsSpeech(cents), words) << cents;
}

// The note in words as the tuning settings name it: accidentals and octaves spoken, not spelt.
TEST(NoteWords, FollowTheTuningSettings) {
  TuningSettings flats;
  flats.Names = Accidentals::Flats;
  TuningSettings octaves;
  octaves.ShowOctave = true;
  TuningSettings flat_octaves = flats;
  flat_octaves.ShowOctave = true;
  TuningSettings b_flat_instrument = octaves;
  b_flat_instrument.Transpose = Transposition::Bb;
  TuningSettings high_reference = octaves;
  high_reference.ReferenceTenths = 4800;
  struct Case {
    const char* name;
    TuningSettings settings;
    float hz;
    const char* words;
  };
  const Case kCases[] = {
      {"default", {}, 466.16f, "A sharp"},
      {"flats", flats, 466.16f, "B flat"},
      {"octaves", octaves, 466.16f, "A sharp 4"},
      {"flats and octaves", flat_octaves, 466.16f, "B flat 4"},
      {"middle C", octaves, 261.63f, "C 4"},
      {"written for a B-flat instrument", b_flat_instrument, 440.0f, "B 4"},
      {"below octave 0", high_reference, 16.0f, "A sharp minus 1"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(NoteWords(TunedNaming(c.settings).Name(c.hz), c.settings), c.words) << c.name;
  }
}

// Scales named by degree: the degree, and the octave or the period the scale repeats at.
TEST(NoteWords, DegreesWithTheirOctaveOrPeriod) {
  TuningSettings octave_scale;  // 19 equal steps to the octave
  octave_scale.Temper = Temperament::Scala;
  for (int k = 1; k < 19; ++k) octave_scale.ScalaScale.Pitches.push_back({0, 0, 1200.0 * k / 19});
  octave_scale.ScalaScale.Pitches.push_back({2, 1, 0});
  TuningSettings tritave_scale;  // 13 equal steps to the twelfth
  tritave_scale.Temper = Temperament::Scala;
  for (int k = 1; k < 13; ++k) {
    tritave_scale.ScalaScale.Pitches.push_back({0, 0, 1901.955 * k / 13});
  }
  tritave_scale.ScalaScale.Pitches.push_back({3, 1, 0});

  TunedReading third;
  third.Note.NoteName = "3";
  third.Octave = 4;
  third.Degree = true;
  EXPECT_EQ(NoteWords(third, octave_scale), "degree 3");
  octave_scale.ShowOctave = true;
  tritave_scale.ShowOctave = true;
  EXPECT_EQ(NoteWords(third, octave_scale), "degree 3, octave 4");
  EXPECT_EQ(NoteWords(third, tritave_scale), "degree 3, period 4");
}

// Before any block the designed captions are not a measurement, and the readouts say so.
TEST_F(ReadoutSpeechTest, BeforeTheFirstBlockNothingIsRead) {
  EXPECT_EQ(Name(form.FreqLabel), "Frequency, no reading yet");
  EXPECT_EQ(Name(form.NoteLabel), "Note, no reading yet");
  EXPECT_EQ(Name(form.CentLabel), "Cents, no reading yet");
  EXPECT_EQ(Name(form.TrackBar1), "Cents deviation");
  EXPECT_EQ(Description(form.TrackBar1), "no reading yet");
  // The visible captions are the designed ones still.
  EXPECT_EQ(form.FreqLabel->text(), "440.0");
  EXPECT_EQ(form.NoteLabel->text(), "A");
  EXPECT_EQ(form.CentLabel->text(), "+0%");
}

// The controls whose words never change: their role, name and what they are for.
TEST_F(ReadoutSpeechTest, FixedControlsAreNamedAndDescribed) {
  struct Fixed {
    QWidget* control;
    QAccessible::Role role;
    const char* name;
  };
  const Fixed kControls[] = {
      {form.TrackBar1, QAccessible::Slider, "Cents deviation"},
      {form.Image1, QAccessible::Graphic, "Oscilloscope"},
      {form.Button2, QAccessible::Button, "DevCaps"},
      {form.Label2, QAccessible::StaticText, "hertz"},
  };
  for (const Fixed& c : kControls) {
    SCOPED_TRACE(c.name);
    QAccessibleInterface* face = Accessible(c.control);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), c.role);
    EXPECT_EQ(face->text(QAccessible::Name), c.name);
  }
  EXPECT_TRUE(Description(form.Image1).contains("Trace")) << Description(form.Image1).toStdString();
  EXPECT_TRUE(Description(form.Button2).contains("sound output and input devices"))
      << Description(form.Button2).toStdString();
  // The unit still shows as "Hz", and the button keeps its caption.
  EXPECT_EQ(form.Label2->text(), "Hz");
  EXPECT_EQ(form.Button2->text(), "DevCaps");
}

struct SpokenCase {
  const char* name;
  std::function<SampleBlock()> signal;
  const char* verdict;  // what follows the frequency
  bool stable;
};

// Each block in turn, as a recording brings them: the frequency with its verdict, the note and
// the meter in words that agree with the captions beside them; an unsteady block blanks the
// note's words as it blanks its captions, and leaves the meter's words with the meter.
TEST_F(ReadoutSpeechTest, WordsFollowEveryBlock) {
  const SpokenCase kCases[] = {
      {"262 Hz", [] { return testsig::Sine(261.63, 5000.0); }, "steady", true},
      {"silence", testsig::Silence, "unsteady", false},
      {"446 Hz, about 24 cents sharp", [] { return testsig::Sine(446.0, 10000.0); }, "steady",
       true},
      {"periods of 100 and 110 samples",
       [] { return testsig::AlternatingPeriods(100, 110, 10000.0); }, "unsteady", false},
      {"434 Hz, about 24 cents flat", [] { return testsig::Sine(434.0, 10000.0); }, "steady",
       true},
      {"440 Hz too loud", [] { return testsig::Sine(440.0, 30000.0); }, "steady, too loud", true},
      {"unsteady and too loud", [] { return testsig::AlternatingPeriods(100, 110, 30000.0); },
       "unsteady, too loud", false},
  };
  QString meter_words = "no reading yet";
  for (const SpokenCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const BlockAnalysis analysis = Show(c.signal());
    ASSERT_EQ(analysis.Stable, c.stable) << "the signal does not get the intended verdict";

    EXPECT_EQ(Name(form.FreqLabel), "Frequency " + form.FreqLabel->text() + " hertz, " + c.verdict);
    if (c.stable) {
      meter_words = WordsForCaption(form.CentLabel->text());
      EXPECT_EQ(Name(form.NoteLabel),
                "Note " + WordsForNote(form.NoteLabel->text()) + ", " + meter_words);
      EXPECT_EQ(Name(form.CentLabel), meter_words);
    } else {
      EXPECT_EQ(Name(form.NoteLabel), "Note, no steady reading");
      EXPECT_EQ(Name(form.CentLabel), "Cents, no steady reading");
    }
    EXPECT_EQ(Name(form.TrackBar1), "Cents deviation");

    // The meter's value is its position in cents, within -50..50, while it shows a steady
    // reading; after an unsteady block it stays put on screen but claims nothing.
    QAccessibleValueInterface* value = Accessible(form.TrackBar1)->valueInterface();
    if (c.stable) {
      EXPECT_EQ(Description(form.TrackBar1), meter_words);
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value->currentValue().toInt(), form.TrackBar1->value());
      EXPECT_EQ(value->minimumValue().toInt(), -50);
      EXPECT_EQ(value->maximumValue().toInt(), 50);
    } else {
      EXPECT_EQ(Description(form.TrackBar1), "no steady reading");
      EXPECT_EQ(value, nullptr) << "the meter still offers " << value->currentValue().toInt();
    }
  }
  EXPECT_TRUE(meter_words.endsWith("flat")) << "434 Hz was the last steady block";
}

// Stop leaves the last reading on screen; its words say it is no longer live.
TEST_F(ReadoutSpeechTest, AfterStopNothingClaimsASteadyReading) {
  form.Button1Click();
  ASSERT_EQ(form.Capture().Capturing, 1);
  Show(testsig::Sine(261.63, 5000.0));
  ASSERT_EQ(form.NoteLabel->text(), "C");
  const QString shown = form.FreqLabel->text();
  form.StopButtonClick();
  ASSERT_EQ(form.Capture().Capturing, 0);

  EXPECT_EQ(Name(form.FreqLabel), "Frequency " + shown + " hertz, stopped");
  EXPECT_EQ(Name(form.NoteLabel), "Note, stopped");
  EXPECT_EQ(Name(form.CentLabel), "Cents, stopped");
  EXPECT_EQ(Description(form.TrackBar1), "stopped");
  QAccessibleValueInterface* value = Accessible(form.TrackBar1)->valueInterface();
  EXPECT_EQ(value, nullptr) << "the meter still offers " << value->currentValue().toInt();
  // The pixels' captions stay as the last block left them.
  EXPECT_EQ(form.FreqLabel->text(), shown);
  EXPECT_EQ(form.NoteLabel->text(), "C");
}

// Assistive technology switched on for one test, and off again whatever happens.
class ActiveAssistiveTechnology {
 public:
  ActiveAssistiveTechnology() { QAccessible::setActive(true); }
  ~ActiveAssistiveTechnology() { QAccessible::setActive(false); }
};

// Without assistive technology the readout is never focused; with it, Tab from Start reaches it,
// and while it has the focus its name is the latest phrase and its value counts the phrases.
TEST_F(ReadoutSpeechTest, TheReadoutTakesFocusAndSpeaksOnlyWithAssistiveTechnology) {
  ReadoutAnnouncer* announcer = Announcer(form);
  ASSERT_NE(announcer, nullptr);
  ShowActive();
  ASSERT_FALSE(QAccessible::isActive()) << "the tests run without assistive technology";
  EXPECT_EQ(announcer->focusPolicy(), Qt::NoFocus);
  // It paints nothing over the note's panel.
  EXPECT_FALSE(announcer->autoFillBackground());
  EXPECT_TRUE(announcer->testAttribute(Qt::WA_TransparentForMouseEvents));

  ActiveAssistiveTechnology active;
  EXPECT_EQ(announcer->focusPolicy(), Qt::TabFocus);
  double now = 0.0;
  announcer->SetClock([&now] { return now; });
  form.Button1->setFocus();
  QTest::keyClick(form.Button1, Qt::Key_Tab);
  ASSERT_TRUE(announcer->hasFocus()) << "Tab from Start does not reach the readout";
  QAccessibleInterface* face = Accessible(announcer);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->text(QAccessible::Name), "stopped");

  struct Step {
    double at;
    std::function<void()> act;
    const char* name;  // null: the reading shown, in words
    int announced;
  };
  const Step kSteps[] = {
      {0.0, [&] { form.Button1Click(); }, "recording", 1},
      {0.5, [&] { Show(testsig::Sine(261.63, 5000.0)); }, "recording", 1},
      {1.0, [&] { Show(testsig::Sine(261.63, 5000.0)); }, nullptr, 2},
      {2.5, [&] { Show(testsig::Sine(277.18, 5000.0)); }, nullptr, 3},
      {4.0, [&] { form.StopButtonClick(); }, "stopped", 4},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.at);
    now = step.at;
    step.act();
    const QString shown =
        WordsForNote(form.NoteLabel->text()) + ", " + WordsForCaption(form.CentLabel->text());
    EXPECT_EQ(face->text(QAccessible::Name), step.name != nullptr ? step.name : shown);
    ASSERT_NE(face->valueInterface(), nullptr);
    EXPECT_EQ(face->valueInterface()->currentValue().toInt(), step.announced);
  }

  // Elsewhere it says nothing new; arriving again, it says what holds.
  form.Button1->setFocus();
  now = 10.0;
  form.Button1Click();
  EXPECT_EQ(announcer->Announced(), 4);
  form.Button1->setFocus();
  QTest::keyClick(form.Button1, Qt::Key_Tab);
  EXPECT_EQ(face->text(QAccessible::Name), "no reading");
  EXPECT_NE(form.NoteLabel->text(), "C") << "the second tone was not read";
}

}  // namespace
