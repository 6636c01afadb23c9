// The window in assisted mode: a harmonic-rich tone that the default window shows unsteady in
// dark green reads steady, in lime with its note, cents and meter; a tone that is steady already
// and a block without a reading look as they do by default.
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <numbers>

#include "track_bar.h"
#include "window_fixture.h"

namespace {

const QColor kLime(0x00, 0xFF, 0x00);
const QColor kDarkGreen(0x00, 0x80, 0x00);

// 110 Hz under a 2nd harmonic almost three times as strong, as a reed or a bowed string gives.
std::int16_t HarmonicRich(std::int64_t n) {
  const double t = 2 * std::numbers::pi * 110.0 * static_cast<double>(n) / kSampleRate;
  return static_cast<std::int16_t>(std::lround(3000 * std::sin(t) + 8000 * std::sin(2 * t + 1.0) +
                                               4000 * std::sin(3 * t + 2.0)));
}

// 446 Hz, about 24 cents above A, starting afresh every block: each recording sees the same one.
std::int16_t PureTone(std::int64_t n) {
  const double i = static_cast<double>(n % kBlockLength);
  return static_cast<std::int16_t>(
      std::lround(10000 * std::sin(2 * std::numbers::pi * 446.0 * i / kSampleRate)));
}

struct Readout {
  QString frequency;
  QColor colour;
  QString note;
  QString cents;
  int meter;
};

class AssistedWindowTest : public WindowTest {
 protected:
  // One block of the signal through the whole road: Start, the device, the message, the window.
  Readout Record(bool assisted, std::function<std::int16_t(std::int64_t)> signal) {
    form.SetAssistedReading(assisted);
    wave.SetSignal(std::move(signal));
    form.Button1->click();
    EXPECT_EQ(form.Capture().Capturing, 1);
    EXPECT_TRUE(wave.CompleteOne());
    QCoreApplication::sendPostedEvents(form.Capture().MessageTarget(),
                                       WaveMessageEvent::EventType());
    form.StopButton->click();
    return {form.FreqLabel->text(), form.FreqLabel->palette().color(QPalette::WindowText),
            form.NoteLabel->text(), form.CentLabel->text(), form.TrackBar1->value()};
  }
};

TEST_F(AssistedWindowTest, HarmonicRichToneReadsSteadyOnlyInAssistedMode) {
  EXPECT_FALSE(form.AssistedReading()) << "assisted mode is asked for, never the default";
  const Readout plain = Record(false, HarmonicRich);
  EXPECT_EQ(plain.colour, kDarkGreen);
  EXPECT_EQ(plain.note, "");
  EXPECT_EQ(plain.cents, "");
  EXPECT_EQ(plain.meter, 0);

  Readout assisted = Record(true, HarmonicRich);
  EXPECT_EQ(assisted.colour, kLime);
  EXPECT_NEAR(assisted.frequency.toDouble(), 110.0, 0.2);
  EXPECT_EQ(assisted.note, "A");
  EXPECT_NEAR(assisted.cents.remove('%').toInt(), 0, 2);
  EXPECT_NEAR(assisted.meter, 0, 2);
}

TEST_F(AssistedWindowTest, SteadyToneAndSilenceLookAsByDefault) {
  const Readout plain_tone = Record(false, PureTone);
  const Readout plain_silence = Record(false, [](std::int64_t) { return std::int16_t{0}; });
  const Readout tone = Record(true, PureTone);
  const Readout silence = Record(true, [](std::int64_t) { return std::int16_t{0}; });
  for (const auto& [got, want] : {std::pair{tone, plain_tone}, std::pair{silence, plain_silence}}) {
    EXPECT_EQ(got.frequency, want.frequency);
    EXPECT_EQ(got.colour, want.colour);
    EXPECT_EQ(got.note, want.note);
    EXPECT_EQ(got.cents, want.cents);
    EXPECT_EQ(got.meter, want.meter);
  }
  EXPECT_EQ(tone.note, "A");
  EXPECT_GT(tone.meter, 15) << "446 Hz is about 24 cents above A";
}

}  // namespace
