// A widget's picture once it has stopped changing: on a real window system the style fades parts
// of a window (the disabled meter's ticks, the focus) in and out as the window becomes active.
#pragma once

#include <QImage>
#include <QTest>
#include <QWidget>
#include <utility>

// Grabs widget until two grabs running agree, for at most about 5 s; the last grab either way.
inline QImage SettledGrab(QWidget& widget) {
  QImage last = widget.grab().toImage();
  for (int tries = 0; tries < 100; ++tries) {
    QTest::qWait(50);
    QImage next = widget.grab().toImage();
    if (next == last) break;
    last = std::move(next);
  }
  return last;
}
