// Colours of the readouts. The frequency's colour tells how far the reading can be trusted.
#pragma once

#include <QColor>

#include "reading_state.h"

inline const QColor kLime{0x00, 0xFF, 0x00};       // stable reading, level normal; the frequency
inline const QColor kAqua{0x00, 0xFF, 0xFF};       // note and cents
inline const QColor kDarkGreen{0x00, 0x80, 0x00};  // reading not stable
inline const QColor kRed{0xFF, 0x00, 0x00};        // input overloaded
inline const QColor kPanel{Qt::black};             // background of every readout

// The window's shade of a state's colour.
inline QColor ShadeOf(StateColour colour) {
  switch (colour) {
    case StateColour::kRed:
      return kRed;
    case StateColour::kDarkGreen:
      return kDarkGreen;
    case StateColour::kLime:
      break;
  }
  return kLime;
}
