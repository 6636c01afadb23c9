// A readout's label. While its caption fits the box it paints exactly as a plain label does; when
// the caption's ink would cross the box's edge (a five-digit frequency is wider than its box even
// in the designed face, and a fallback face is wider still), it draws the caption in the same
// face made just small enough to fit, so that no reading ever loses a digit at the edge.
#pragma once

#include <QLabel>

class TReadoutLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // The pixel size the caption is drawn at: the font's own, or smaller when that would not fit.
  int DrawnPixelSize() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
