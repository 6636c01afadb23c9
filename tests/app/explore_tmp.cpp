/*
 * Renders the main window and its track bar under three palettes (the application's own, a dark
 * one and a high-contrast one) without a display. Each pass installs a palette, builds a new form,
 * saves two PNGs and prints the bar's pixels as hex for comparison.
 */
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <cstdio>
#include "application.h"
#include "main_window.h"
#include "track_bar.h"
#include "scripted_wave.h"
#include "recording_presenter.h"

QPalette Dark() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(53,53,53));
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::Base, QColor(42,42,42));
  p.setColor(QPalette::AlternateBase, QColor(66,66,66));
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Button, QColor(53,53,53));
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Highlight, QColor(42,130,218));
  p.setColor(QPalette::HighlightedText, Qt::white);
  // These follow the calls without a group, which write all groups and would overwrite the grey.
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127,127,127));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(127,127,127));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127,127,127));
  return p;
}
QPalette High() {
  // Button and window colours seed the roles not set below; disabled text ends up white too.
  QPalette p(Qt::white, Qt::black);
  p.setColor(QPalette::Window, Qt::black);
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::Base, Qt::black);
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Button, Qt::black);
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Highlight, QColor(0x1a,0xeb,0xff));
  p.setColor(QPalette::HighlightedText, Qt::black);
  return p;
}
int main(int argc, char** argv) {
  // Qt picks its platform while QApplication is constructed, so this must come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ConfigureApplication(app);
  RecordedBoxes boxes; ScriptedWave wave;
  // Copied before the loop, whose setPalette calls replace it.
  const QPalette def = QApplication::palette();
  struct { const char* n; QPalette p; } ps[] = {{"default", def}, {"dark", Dark()}, {"high", High()}};
  for (auto& c : ps) {
    QApplication::setPalette(c.p);
    TForm1 form;
    form.TrackBar1->setValue(20);
    QImage img = form.TrackBar1->grab().toImage();
    // save creates no directories, so /tmp/i19 must already exist.
    img.save(QString("/tmp/i19/meter_%1.png").arg(c.n));
    form.grab().toImage().save(QString("/tmp/i19/window_%1.png").arg(c.n));
    std::printf("%s window %s\n", c.n, qPrintable(form.TrackBar1->palette().color(QPalette::Window).name()));
    for (int y = 0; y < img.height(); ++y) {
      std::printf("%2d:", y);
      // The mask drops alpha: opaque QColor(53,53,53) prints as 353535.
      for (int x = 0; x < 60; ++x) std::printf(" %06x", img.pixel(x, y) & 0xffffff);
      std::printf("\n");
    }
  }
}
