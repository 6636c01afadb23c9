// One analysed block on screen: the frequency and its colour, note and cents only for a stable
// reading, the meter that keeps its place otherwise, and the oscilloscope trace pixel by pixel.
#include <QLabel>
#include <QPainter>
#include <cstdio>
#include <functional>
#include <string>

#include "block_analysis.h"
#include "comma_locale.h"
#include "image.h"
#include "note_naming.h"
#include "signals.h"
#include "track_bar.h"
#include "window_fixture.h"

namespace {

const QColor kLime(0x00, 0xFF, 0x00);
const QColor kDarkGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

constexpr int kZeroLine = 72;
constexpr int kUpperGuide = 40;
constexpr int kLowerGuide = 104;

std::string OneDecimal(float hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(hz));
  return text;
}

class BlockReadoutTest : public WindowTest {
 protected:
  QString FreqText() const { return form.FreqLabel->text(); }
  QColor FreqColour() const { return form.FreqLabel->palette().color(QPalette::WindowText); }
  const QImage& Scope() { return form.Image1->Bitmap(); }
};

struct ReadoutCase {
  const char* name;
  std::function<SampleBlock()> signal;
  bool stable;       // the verdict the signal is made to get
  bool overload;     // likewise
  QColor colour;     // of the frequency
  const char* note;  // "" when blanked
};

// The colour rules apply in order, the last match winning: not stable turns it dark green, an
// overload red whatever the stability.
TEST_F(BlockReadoutTest, FrequencyColourNoteAndCentsFollowTheVerdict) {
  const ReadoutCase kCases[] = {
      {"silence", testsig::Silence, false, false, kDarkGreen, ""},
      {"440 Hz", [] { return testsig::Sine(440.0, 10000.0); }, true, false, kLime, "A"},
      {"440 Hz too loud", [] { return testsig::Sine(440.0, 30000.0); }, true, true, kRed, "A"},
      {"262 Hz", [] { return testsig::Sine(261.63, 5000.0); }, true, false, kLime, "C"},
      {"periods of 100 and 110 samples",
       [] { return testsig::AlternatingPeriods(100, 110, 10000.0); }, false, false, kDarkGreen, ""},
      {"unsteady and too loud", [] { return testsig::AlternatingPeriods(100, 110, 30000.0); },
       false, true, kRed, ""},
      {"lone spike", [] { return testsig::Spike(40, 127); }, false, false, kDarkGreen, ""},
  };
  for (const ReadoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const BlockAnalysis analysis = Show(c.signal());
    ASSERT_EQ(analysis.Stable, c.stable) << "the signal does not get the intended verdict";
    ASSERT_EQ(analysis.Overload, c.overload) << "the signal does not get the intended verdict";

    // The frequency is shown for every block, stable or not.
    EXPECT_EQ(FreqText().toStdString(), OneDecimal(analysis.Frequency));
    EXPECT_EQ(FreqColour(), c.colour);
    EXPECT_EQ(form.NoteLabel->text(), c.note);
    if (c.stable) {
      const NoteReading reading = NameNote(analysis.Frequency);
      EXPECT_EQ(form.CentLabel->text().toStdString(), reading.CentsText);
      EXPECT_EQ(form.TrackBar1->value(), reading.Cents);
    } else {
      EXPECT_EQ(form.CentLabel->text(), "");
    }
  }
}

TEST_F(BlockReadoutTest, SteadyToneReadsItsPitch) {
  Show(testsig::Sine(440.0, 10000.0));
  EXPECT_NEAR(FreqText().toDouble(), 440.0, 0.5);
  EXPECT_EQ(form.NoteLabel->text(), "A");
  EXPECT_NEAR(form.CentLabel->text().remove('%').toInt(), 0, 2);
  EXPECT_NEAR(form.TrackBar1->value(), 0, 2);
  // The silent block reads 0.0.
  Show(testsig::Silence());
  EXPECT_EQ(FreqText(), "0.0");
}

// Qt hands the C library the user's locale; under a German one the readouts still read as designed,
// with a decimal point, and the cents and the meter are unchanged.
TEST_F(BlockReadoutTest, ReadoutsKeepTheDecimalPointUnderACommaLocale) {
  CommaLocale german;
  if (!german.Active()) GTEST_SKIP() << "no German locale (de_DE.UTF-8) to test under";
  const BlockAnalysis analysis = Show(testsig::Sine(440.0, 10000.0));
  ASSERT_TRUE(analysis.Stable);
  EXPECT_TRUE(FreqText().startsWith("44")) << FreqText().toStdString();
  EXPECT_TRUE(FreqText().contains('.')) << FreqText().toStdString();
  EXPECT_FALSE(FreqText().contains(',')) << FreqText().toStdString();
  EXPECT_EQ(form.NoteLabel->text(), "A");
  Show(testsig::Silence());
  EXPECT_EQ(FreqText(), "0.0");
}

// The meter moves only with a stable reading; blanked readings leave it where it was.
TEST_F(BlockReadoutTest, MeterKeepsItsPlaceWhenTheReadingIsNotStable) {
  const BlockAnalysis sharp = Show(testsig::Sine(446.0, 10000.0));
  ASSERT_TRUE(sharp.Stable);
  const int cents = form.TrackBar1->value();
  EXPECT_GT(cents, 15) << "446 Hz is about 24 cents above A";
  EXPECT_LT(cents, 30);

  for (const SampleBlock& unstable :
       {testsig::Silence(), testsig::AlternatingPeriods(100, 110, 10000.0),
        testsig::Spike(40, 127)}) {
    Show(unstable);
    EXPECT_EQ(form.TrackBar1->value(), cents);
    EXPECT_EQ(form.NoteLabel->text(), "");
  }
  // The designed captions do not come back either.
  EXPECT_EQ(form.CentLabel->text(), "");
}

// Silence: a flat trace along the zero line between the two guides, white elsewhere.
TEST_F(BlockReadoutTest, SilenceTracesTheZeroLine) {
  const BlockAnalysis analysis = Show(testsig::Silence());
  ASSERT_EQ(analysis.LevelAll, 0) << "scaled by 1 instead, so nothing divides by zero";
  const QImage& scope = Scope();
  ASSERT_EQ(scope.size(), QSize(177, 145));
  for (int y = 0; y < scope.height(); ++y) {
    for (int x = 0; x < scope.width(); ++x) {
      const bool line = y == kUpperGuide || y == kZeroLine || y == kLowerGuide;
      ASSERT_EQ(IsBlack(scope, x, y), line) << x << "," << y;
      if (!line) {
        ASSERT_TRUE(IsWhite(scope, x, y)) << x << "," << y;
      }
    }
  }
}

// A sine of RMS level L swings sqrt(2) * 32 pixels, about 45, around the zero line; every point
// of the trace is sample 4k scaled by 32 / L, the quotient truncated toward zero.
TEST_F(BlockReadoutTest, SineIsTracedPointByPoint) {
  const SampleBlock block = testsig::Sine(440.0, 10000.0);
  const BlockAnalysis analysis = Show(block);
  const QImage& scope = Scope();

  int top = scope.height();
  int bottom = -1;
  for (int x = 0; x < scope.width(); ++x) {
    const int y = kZeroLine - (block[static_cast<std::size_t>(4 * x)] * 32) / analysis.LevelAll;
    EXPECT_TRUE(IsBlack(scope, x, y)) << "point " << x << " at y " << y;
    for (int row = 0; row < scope.height(); ++row) {
      if (row == kUpperGuide || row == kLowerGuide || !IsBlack(scope, x, row)) continue;
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  EXPECT_NEAR(top, kZeroLine - 45, 1);
  EXPECT_NEAR(bottom, kZeroLine + 45, 1);
  // The guides are redrawn over the cleared area.
  for (int x = 0; x < scope.width(); ++x) {
    EXPECT_TRUE(IsBlack(scope, x, kUpperGuide));
    EXPECT_TRUE(IsBlack(scope, x, kLowerGuide));
  }
}

struct SpikeCase {
  const char* name;
  int index;  // of the spike; a multiple of 4, so the trace has a point on it
  std::int16_t value;
  int level;  // LevelAll of the block
};

// A lone spike keeps the level tiny, so its point lies thousands of pixels away: the lines to and
// from it are cut at the bitmap's edge, in the spike's columns only, and each leaves no gap.
TEST_F(BlockReadoutTest, LoneSpikeIsClippedAtTheEdge) {
  const SpikeCase kCases[] = {
      {"up", 40, 127, 1},      // 127^2 / 4096 = 3: level 1, the point 4064 pixels up
      {"down", 400, -128, 2},  // 128^2 / 4096 = 4: level 2, the point 2048 pixels down
  };
  for (const SpikeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const BlockAnalysis analysis = Show(testsig::Spike(c.index, c.value));
    ASSERT_EQ(analysis.LevelAll, c.level);
    const QImage& scope = Scope();
    const int spike_x = c.index / 4;
    const int first_row = c.value > 0 ? 0 : kZeroLine + 1;
    const int last_row = c.value > 0 ? kZeroLine - 1 : scope.height() - 1;
    for (int y = 0; y < scope.height(); ++y) {
      const bool guide_or_zero = y == kUpperGuide || y == kLowerGuide || y == kZeroLine;
      int black_near_spike = 0;
      for (int x = 0; x < scope.width(); ++x) {
        const bool near_spike = std::abs(x - spike_x) <= 1;
        if (IsBlack(scope, x, y)) {
          black_near_spike += near_spike;
          if (!guide_or_zero) {
            ASSERT_TRUE(near_spike) << "stray pixel at " << x << "," << y;
          }
        } else if (!guide_or_zero) {
          ASSERT_TRUE(IsWhite(scope, x, y)) << x << "," << y;
        }
      }
      if (y >= first_row && y <= last_row) {
        EXPECT_GT(black_near_spike, 0) << "gap at row " << y;
      }
      if (guide_or_zero) {
        for (int x = 0; x < scope.width(); ++x) {
          if (std::abs(x - spike_x) > 1) {
            ASSERT_TRUE(IsBlack(scope, x, y)) << x << "," << y;
          }
        }
      }
    }
  }
}

// What the control shows follows the bitmap after every block.
TEST_F(BlockReadoutTest, ImageShowsTheNewTrace) {
  Show(testsig::Sine(440.0, 10000.0));
  const QImage& bitmap = Scope();
  EXPECT_EQ(form.Image1->grab().toImage().convertToFormat(bitmap.format()), bitmap);
}

// On a HiDPI screen the picture is drawn at the screen's resolution: a guide is one logical pixel
// of crisp device rows, the slopes of the trace are smoothed, and no bitmap pixel is enlarged.
// At a ratio of 1 the bitmap itself is shown.
TEST_F(BlockReadoutTest, AtRatioTwoTheTraceIsDrawnAtTheScreensResolution) {
  Show(testsig::Sine(440.0, 10000.0));
  const QImage& bitmap = Scope();

  QImage plain(bitmap.size(), QImage::Format_RGB32);
  {
    QPainter painter(&plain);
    form.Image1->Paint(painter, 1.0);
  }
  EXPECT_EQ(plain, bitmap);

  QImage hidpi(bitmap.size() * 2, QImage::Format_RGB32);
  hidpi.setDevicePixelRatio(2.0);
  hidpi.fill(Qt::red);  // shows whatever is left unpainted
  {
    QPainter painter(&hidpi);
    form.Image1->Paint(painter, 2.0);
  }
  int red = 0, grey = 0, uneven_squares = 0;
  for (int y = 0; y < hidpi.height(); ++y) {
    for (int x = 0; x < hidpi.width(); ++x) {
      const QRgb p = hidpi.pixel(x, y);
      red += p == qRgb(255, 0, 0);
      grey += p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255) && p != qRgb(255, 0, 0);
      if (x % 2 == 0 && y % 2 == 0) {
        uneven_squares += p != hidpi.pixel(x + 1, y) || p != hidpi.pixel(x, y + 1) ||
                          p != hidpi.pixel(x + 1, y + 1);
      }
    }
  }
  EXPECT_EQ(red, 0) << "the picture leaves device pixels unpainted";
  EXPECT_GT(grey, 100) << "the slopes are not smoothed";
  EXPECT_GT(uneven_squares, 100) << "the picture is the bitmap with its pixels doubled";
  // The upper guide (logical row 40) is device rows 80 and 81, black; the rows beside it white,
  // but where the trace crosses.
  const auto count = [&hidpi](int row, QRgb colour) {
    int n = 0;
    for (int x = 0; x < hidpi.width(); ++x) n += hidpi.pixel(x, row) == colour;
    return n;
  };
  for (int row : {2 * kUpperGuide, 2 * kUpperGuide + 1, 2 * kLowerGuide, 2 * kLowerGuide + 1}) {
    EXPECT_GT(count(row, qRgb(0, 0, 0)), hidpi.width() * 9 / 10) << "row " << row;
  }
  for (int row : {2 * kUpperGuide - 1, 2 * kUpperGuide + 2}) {
    EXPECT_GT(count(row, qRgb(255, 255, 255)), hidpi.width() * 3 / 4) << "row " << row;
  }
}

}  // namespace

