#include "readout_label.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kSmallestPixelSize = 6;  // a floor for the search, far below any real need

// Whether the caption's ink, laid out in the box as the label lays it out, stays inside the box.
bool InkFits(const QFont& face, const QRect& box, Qt::Alignment alignment, const QString& text) {
  const QFontMetrics metrics(face);
  const QRect laid_out = metrics.boundingRect(box, static_cast<int>(alignment), text);
  const QRect ink =
      metrics.boundingRect(text).translated(laid_out.left(), laid_out.top() + metrics.ascent());
  return box.contains(ink);
}

}  // namespace

int TReadoutLabel::DrawnPixelSize() const {
  QFont face = font();
  const QRect box = contentsRect();
  while (face.pixelSize() > kSmallestPixelSize && !InkFits(face, box, alignment(), text())) {
    face.setPixelSize(face.pixelSize() - 1);
  }
  return face.pixelSize();
}

void TReadoutLabel::paintEvent(QPaintEvent* event) {
  const int pixels = DrawnPixelSize();
  if (pixels == font().pixelSize()) {
    QLabel::paintEvent(event);
    return;
  }
  // The background is already filled; only the caption is drawn smaller.
  QFont face = font();
  face.setPixelSize(pixels);
  QPainter painter(this);
  painter.setFont(face);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}
