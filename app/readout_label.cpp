#include "readout_label.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr int kSmallestPixelSize = 6;  // a floor for the search, far below any real need

// Whether the caption, drawn as the label draws it, leaves any ink outside the box. Drawn rather
// than measured: the glyphs' metric boxes are rounded outwards to whole pixels and would call
// "Hz" and " -50%" too wide for boxes they fit.
bool InkFits(const QFont& face, const QRect& box, Qt::Alignment alignment, const QString& text) {
  constexpr int kMargin = 16;  // room around the box to catch ink that leaves it
  QImage image(box.size() + QSize(2 * kMargin, 2 * kMargin), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setFont(face);
  painter.setPen(Qt::black);
  painter.drawText(QRect(QPoint(kMargin, kMargin), box.size()),
                   static_cast<int>(alignment) | Qt::TextDontClip, text);
  painter.end();
  const QRect inside(QPoint(kMargin, kMargin), box.size());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0 && !inside.contains(x, y)) return false;
    }
  }
  return true;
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
