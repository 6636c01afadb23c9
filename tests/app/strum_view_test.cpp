// The window's strum view: strums recorded through the scripted device show a bar a string with
// its deviation and colour, a string not played as not heard, and a screen reader hears the
// strings that are off; the view is there only with an instrument and when asked for, follows
// the sound only then, and turned off again leaves the window's pixels as they were.
#include "strum_view.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <cmath>

#include "app_settings.h"
#include "settled_grab.h"
#include "signals.h"
#include "strum_signals.h"
#include "wait_until.h"
#include "wave_message.h"
#include "window_fixture.h"

namespace {

using std::chrono::seconds;

const double kNotPlayed = std::nan("");

std::vector<InstrumentString> GuitarStrings() {
  std::vector<InstrumentString> strings;
  for (int s = 0; s < 6; ++s) strings.push_back({kGuitarNames[s], kGuitarTargets[s]});
  return strings;
}

class StrumViewTest : public WindowTest {
 protected:
  StrumViewTest() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
  }

  void Choose(const char* instrument, bool strum_view) {
    form.ChangeSettings([instrument, strum_view](AppSettings& s) {
      s.Strings = FindInstrument(instrument);
      s.StrumView = strum_view;
    });
  }
  QAction* StrumEntry() {
    for (QAction* action : form.ContextMenu()->actions()) {
      if (action->text().remove('&') == "Strum view") return action;
    }
    return nullptr;
  }
  // Starts recording the sound (silence after it) and hands the window `count` blocks of it.
  void StartRecording(std::vector<std::int16_t> sound) {
    wave.SetSignal([sound = std::move(sound)](std::int64_t n) {
      return n < static_cast<std::int64_t>(sound.size()) ? sound[static_cast<std::size_t>(n)]
                                                         : std::int16_t{0};
    });
    form.Button1->click();
    ASSERT_EQ(form.Capture().Capturing, 1);
  }
  void Blocks(int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(wave.CompleteOne());
      QCoreApplication::sendPostedEvents(form.Capture().MessageTarget(),
                                         WaveMessageEvent::EventType());
    }
  }
  // The blocks that hold the first `seconds` of the recording.
  static int BlocksFor(double sound_seconds) {
    return static_cast<int>(std::ceil(sound_seconds * kSampleRate / kBlockLength));
  }
  bool WaitForReadings(int shown) {
    return WaitUntil([&] { return form.Strum->Shown() >= shown; }, seconds(30));
  }
  QString SpokenStrum() {
    return QAccessible::queryAccessibleInterface(form.Strum)->text(QAccessible::Name);
  }
  // Every string's column shows its detune within 3 cents, in its colour; not heard: grey "–".
  void ExpectColumns(const std::vector<double>& cents) {
    const QImage view = form.Strum->grab().toImage();
    for (std::size_t s = 0; s < cents.size(); ++s) {
      SCOPED_TRACE(kGuitarNames[s]);
      const std::optional<int> shown = form.Strum->ShownCents(s);
      QColor colour = kStrumNotHeard;
      if (std::isnan(cents[s])) {
        EXPECT_FALSE(shown.has_value());
        EXPECT_EQ(form.Strum->CentsText(s), QString(QChar(0x2013)));
      } else {
        ASSERT_TRUE(shown.has_value());
        EXPECT_NEAR(*shown, cents[s], 3.0);
        colour = std::abs(*shown) <= 3 ? kStrumInTune : kStrumOff;
      }
      EXPECT_EQ(form.Strum->BarColour(s), colour);
      EXPECT_EQ(QColor(view.pixel(form.Strum->BarRect(s).center())), colour);
    }
  }

  QTemporaryDir config_;
};

// Within a second and a half of sound after the strum its first reading is on screen; more of
// the ringing strum refines it, and the next strum starts again.
TEST_F(StrumViewTest, BarsShowEachStringsDeviationAndColour) {
  const std::vector<double> first = {-12, 1, 7, -2, 18, 0};
  const std::vector<double> second = {2, -9, kNotPlayed, 0, -1, 25};
  std::vector<std::int16_t> sound = GuitarStrum(first, 2.5, 0.2, 11);
  const std::vector<std::int16_t> next = GuitarStrum(second, 2.5, 0, 12);
  sound.insert(sound.end(), next.begin(), next.end());
  Choose("guitar", true);
  form.show();
  StartRecording(sound);
  Blocks(BlocksFor(0.2 + 1.5));
  ASSERT_TRUE(WaitForReadings(1)) << "no reading 1.5 s after the strum";
  const int early = form.Strum->Shown();
  ExpectColumns(first);
  Blocks(BlocksFor(2.7) - BlocksFor(1.7));
  ASSERT_TRUE(WaitForReadings(early + 2)) << "the strum is not refined as it rings";
  ExpectColumns(first);
  EXPECT_EQ(form.Strum->Caption(), "Strum: 3 of 6 off");

  Blocks(BlocksFor(4.5) - BlocksFor(2.7));
  ASSERT_TRUE(WaitUntil([&] { return !form.Strum->ShownCents(2).has_value(); }, seconds(30)))
      << "the next strum does not start again";
  ExpectColumns(second);
  EXPECT_EQ(SpokenStrum(),
            QStringLiteral("Strum: A 2, %1 cents flat; E 4, %2 cents sharp; D 3 not heard")
                .arg(-*form.Strum->ShownCents(1))
                .arg(*form.Strum->ShownCents(5)));
  form.StopButton->click();
}

// What a screen reader hears: only the strings that are off (to the cents shown), then those not
// heard; all strings in tune said as such.
TEST(StrumSpeech, NamesOnlyTheStringsThatAreOff) {
  const auto heard = [](double cents) { return StrumStringReading{"", cents, 0.9, 100}; };
  const StrumStringReading none{"", std::nullopt, 0, 0};
  const struct {
    std::vector<StrumStringReading> readings;
    const char* speech;
  } kCases[] = {
      {{heard(0), heard(-1.4), heard(-12.2), heard(3.4), heard(5), heard(-3.49)},
       "D 3, 12 cents flat; B 3, 5 cents sharp"},
      {{heard(0), heard(1), heard(-2), heard(3), heard(-3), heard(0.2)}, "all strings in tune"},
      {{heard(0), none, heard(0), heard(0), none, heard(0)},
       "A 2, B 3 not heard; the others in tune"},
      {{heard(-3.5), heard(0), none, heard(0), heard(0), heard(0)},
       "E 2, 4 cents flat; D 3 not heard"},
  };
  for (const auto& c : kCases) EXPECT_EQ(StrumSpeech(GuitarStrings(), c.readings), c.speech);
}

// With a screen reader, tabbing to the view hears each strum's off strings as it comes; a
// refinement that moves the cents but leaves every string in or out of tune as it was is no news.
TEST_F(StrumViewTest, AScreenReaderHearsEachStrumAndWhatChangesInIt) {
  Choose("guitar", true);
  ShowActive();
  QAccessible::setActive(true);
  struct Off {
    ~Off() { QAccessible::setActive(false); }
  } off;
  ASSERT_EQ(form.Strum->focusPolicy(), Qt::TabFocus);
  form.Strum->setFocus();
  ASSERT_TRUE(form.Strum->hasFocus());
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(form.Strum);
  const auto strum = [](double d3) {
    return std::vector<StrumStringReading>{{"", 0.0, 1, 0}, {"", 0.0, 1, 0}, {"", d3, 1, 0},
                                           {"", 0.0, 1, 0}, {"", 0.0, 1, 0}, {"", 0.0, 1, 0}};
  };
  const struct {
    double d3;
    bool first;
    const char* name;
    int announced;
  } kSteps[] = {
      {-12, true, "Strum: D 3, 12 cents flat", 1},
      {-11, false, "Strum: D 3, 11 cents flat", 1},
      {-2, false, "Strum: all strings in tune", 2},
      {-1, true, "Strum: all strings in tune", 3},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.name);
    form.Strum->ShowStrum(strum(step.d3), step.first);
    EXPECT_EQ(face->text(QAccessible::Name), step.name);
    ASSERT_NE(face->valueInterface(), nullptr);
    EXPECT_EQ(face->valueInterface()->currentValue().toInt(), step.announced);
  }
}

// Off by default and for Chromatic, which has no strings to strum; with an instrument, the entry
// shows the view and the window grows, the choice is kept, and off again the window is as before
// to the pixel. The sound is followed only while the view is shown.
TEST_F(StrumViewTest, OnlyWithAnInstrumentAndTurnedOffLeavesThePixels) {
  form.UseSettings(LoadSettings(), LoadSettings());
  form.SetSettingsSaver(SaveSettings);
  ShowActive();
  ASSERT_NE(StrumEntry(), nullptr);
  form.ContextMenu()->popup(form.mapToGlobal(QPoint(10, 10)));  // its entries as it shows them
  form.ContextMenu()->hide();
  EXPECT_FALSE(StrumEntry()->isEnabled());
  EXPECT_FALSE(StrumEntry()->isChecked());
  EXPECT_FALSE(form.FollowingStrums());
  EXPECT_FALSE(form.Strum->isVisible());
  // Asked for without an instrument (a kept choice), it waits for one.
  form.ChangeSettings([](AppSettings& s) { s.StrumView = true; });
  EXPECT_FALSE(StrumEntry()->isEnabled());
  EXPECT_FALSE(form.FollowingStrums());
  EXPECT_EQ(form.size(), QSize(466, 258));
  form.ChangeSettings([](AppSettings& s) { s.StrumView = false; });

  Choose("guitar", false);
  Show(testsig::Sine(110.0, 10000.0));
  const QImage strings = SettledGrab(form);
  const QSize size = form.size();
  EXPECT_TRUE(StrumEntry()->isEnabled());
  EXPECT_FALSE(StrumEntry()->isChecked());

  StrumEntry()->trigger();
  EXPECT_TRUE(StrumEntry()->isChecked());
  EXPECT_TRUE(LoadSettings().StrumView);
  EXPECT_TRUE(form.FollowingStrums());
  EXPECT_TRUE(form.Strum->isVisible());
  EXPECT_EQ(form.size(), size + QSize(0, kStrumViewHeight));
  StartRecording(GuitarStrum({-12, 1, 7, -2, 18, 0}, 1.5, 0.1, 11));
  Blocks(BlocksFor(1.6));
  ASSERT_TRUE(WaitForReadings(1));
  form.StopButton->click();

  StrumEntry()->trigger();
  EXPECT_FALSE(LoadSettings().StrumView);
  EXPECT_FALSE(form.FollowingStrums());
  EXPECT_FALSE(form.Strum->isVisible());
  EXPECT_EQ(form.size(), size);
  Show(testsig::Sine(110.0, 10000.0));
  EXPECT_EQ(SettledGrab(form), strings);
}

}  // namespace
