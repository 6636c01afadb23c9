// The cents meter in three palettes, measured from what it paints: on a dark window its ticks and
// its handle stand out 3:1 at least; in the default palette it is painted as the style paints it
// (its figures are printed for the record, with what tells the handle's face from the channel and
// the window around it).
#include <QApplication>
#include <QPalette>
#include <cstdio>

#include "contrast.h"
#include "track_bar.h"
#include "window_fixture.h"

namespace {

QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7f, 0x7f, 0x7f));
  return p;
}

QPalette HighContrastPalette() {
  QPalette p(Qt::white, Qt::black);
  p.setColor(QPalette::Window, Qt::black);
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::Base, Qt::black);
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Button, Qt::black);
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Highlight, QColor(0x1a, 0xeb, 0xff));
  p.setColor(QPalette::HighlightedText, Qt::black);
  return p;
}

// The strongest contrast against `window` among the pixels of `area`.
double Strongest(const QImage& image, const QRect& area, const QColor& window) {
  double best = 1.0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      best = std::max(best, ContrastRatio(QColor(image.pixel(x, y)), window));
    }
  }
  return best;
}

struct Measured {
  double weakest_tick = 21.0;  // the weakest of the ticks' strongest pixels
  int ticks = 0;
  double handle_outline = 1.0;  // the weakest side of the handle's outline
  // What tells the handle from its surroundings in the channel: its face against the channel on
  // either side (the part filled up to the handle and the part beyond it).
  double face_filled = 1.0;
  double face_beyond = 1.0;
  double face_window = 1.0;  // and against the window above and below it
};

// Ticks lie above the groove's marks (the top rows); each is a run of columns unlike the window.
Measured Measure(TTrackBar& meter) {
  const QImage image = meter.grab().toImage();
  const QColor window = meter.palette().color(meter.backgroundRole());
  Measured m;
  constexpr int kTickRows = 8;
  bool in_tick = false;
  double tick = 1.0;
  for (int x = 0; x < image.width(); ++x) {
    const double here = Strongest(image, QRect(x, 0, 1, kTickRows), window);
    if (here > 1.2) {
      in_tick = true;
      tick = std::max(tick, here);
    } else if (in_tick) {
      in_tick = false;
      ++m.ticks;
      m.weakest_tick = std::min(m.weakest_tick, tick);
      tick = 1.0;
    }
  }
  const QRect h = meter.HandleRect();
  m.handle_outline = std::min(
      {Strongest(image, QRect(h.left(), h.center().y() - 4, 2, 9), window),
       Strongest(image, QRect(h.right() - 1, h.center().y() - 4, 2, 9), window),
       Strongest(image, QRect(h.center().x() - 3, h.top(), 7, 2), window),
       Strongest(image, QRect(h.center().x() - 3, h.bottom() - 1, 7, 2), window)});
  const qreal ratio = image.devicePixelRatio();
  const auto at = [&](int x, int y) {
    return QColor(image.pixel(qRound(x * ratio), qRound(y * ratio)));
  };
  const QColor face = at(h.center().x(), h.center().y());
  constexpr int kBeside = 4;  // pixels into the channel beside the handle
  m.face_filled = ContrastRatio(face, at(h.left() - kBeside, h.center().y()));
  m.face_beyond = ContrastRatio(face, at(h.right() + kBeside, h.center().y()));
  m.face_window = ContrastRatio(face, window);
  return m;
}

class MeterContrastTest : public WindowTest {
 protected:
  ~MeterContrastTest() override { QApplication::setPalette(default_palette_); }
  const QPalette default_palette_ = QApplication::palette();
};

TEST_F(MeterContrastTest, TicksAndHandleStandOutInEveryPalette) {
  struct Case {
    const char* name;
    QPalette palette;
    bool adapted;  // whether the meter draws its own marks
  };
  const Case kCases[] = {
      {"default", QApplication::palette(), false},
      {"dark", DarkPalette(), true},
      {"high contrast", HighContrastPalette(), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QApplication::setPalette(c.palette);
    TForm1 window;
    window.TrackBar1->setValue(20);
    EXPECT_EQ(window.TrackBar1->MarkInk().has_value(), c.adapted);
    const Measured m = Measure(*window.TrackBar1);
    // The figures, for the record.
    std::printf(
        "%s: %d ticks, weakest %.2f:1; handle outline %.2f:1; handle face against the filled "
        "channel %.2f:1, the channel beyond %.2f:1, the window %.2f:1\n",
        c.name, m.ticks, m.weakest_tick, m.handle_outline, m.face_filled, m.face_beyond,
        m.face_window);
    EXPECT_EQ(m.ticks, 21) << "a tick every 5 cents from -50 to 50";
    if (c.adapted) {
      EXPECT_GE(m.weakest_tick, kLeastMarkContrast);
      EXPECT_GE(m.handle_outline, kLeastMarkContrast);
    }
  }
}

// Contrast as the guidelines define it.
TEST(Contrast, RatiosOfKnownPairs) {
  struct Case {
    QColor a, b;
    double ratio;
  };
  const Case kCases[] = {
      {Qt::black, Qt::white, 21.0},
      {Qt::white, Qt::white, 1.0},
      {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
      {QColor(0x35, 0x35, 0x35), QColor(0x26, 0x26, 0x26), 1.24},
  };
  for (const Case& c : kCases) {
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
    EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 0.01) << "the order does not matter";
  }
  EXPECT_EQ(InkFor(Qt::black, Qt::white), QColor(Qt::white));
  EXPECT_EQ(InkFor(Qt::black, QColor(0x20, 0x20, 0x20)), QColor(Qt::white));
  EXPECT_EQ(InkFor(Qt::white, QColor(0xee, 0xee, 0xee)), QColor(Qt::black));
}

}  // namespace
