// A fresh main window for each test, with a scripted recording device and message boxes that are
// recorded instead of shown, so no test needs a sound server or waits for a click.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTest>
#include <ostream>
#include <string>

#include "main_window.h"
#include "recording_presenter.h"
#include "scripted_wave.h"

// Readable failure messages for the Qt values the tests compare.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QColor& colour, std::ostream* os) { *os << colour.name().toStdString(); }
inline void PrintTo(const QPoint& p, std::ostream* os) {
  *os << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << "x" << r.height() << ")";
}

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    wave.SetCompleteWhileWaiting(true);  // Stop waits for its buffers, as with a real device
  }

  // Shows the window and makes it the active one, so that keys reach it.
  void ShowActive() {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form)) << "the window never became active";
  }

  // Analyses the block and shows it, as the recording cycle does.
  BlockAnalysis Show(const SampleBlock& block) {
    const BlockAnalysis analysis = AnalyseBlock(block);
    form.ShowBlock(block, analysis);
    return analysis;
  }

  RecordedBoxes boxes;
  ScriptedWave wave;
  TForm1 form;  // last: goes first, while the device and the boxes still exist
};

// Shorthands for pixels of the oscilloscope bitmap.
inline bool IsBlack(const QImage& image, int x, int y) {
  return image.pixel(x, y) == qRgb(0, 0, 0);
}
inline bool IsWhite(const QImage& image, int x, int y) {
  return image.pixel(x, y) == qRgb(255, 255, 255);
}
