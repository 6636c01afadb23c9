#include "image.h"

TImage::TImage(QWidget* parent) : QWidget(parent) {}

QImage& TImage::Bitmap() {
  if (bitmap_.isNull()) {
    bitmap_ = QImage(size(), QImage::Format_RGB32);
    bitmap_.fill(paper_);
    // The bitmap covers the whole control: nothing beneath needs repainting each block.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  return bitmap_;
}

void TImage::SetColours(const QColor& paper, const QColor& ink) {
  paper_ = paper;
  ink_ = ink;
}

void TImage::Record(const Stroke& stroke) {
  // A fill over the whole bitmap hides everything before it.
  if (stroke.Fill && stroke.Area.contains(bitmap_.rect())) strokes_.clear();
  strokes_.push_back(stroke);
}

void TImage::Paint(QPainter& painter, qreal ratio) const {
  if (ratio == 1.0) {
    painter.drawImage(0, 0, bitmap_);
    return;
  }
  // The bitmap's pixel (x, y) is the square from (x, y) to (x + 1, y + 1): a one-pixel line
  // through pixel centres covers the same pixels at any ratio.
  painter.save();
  painter.setClipRect(bitmap_.rect());
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(ink_, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  const QPointF centre(0.5, 0.5);
  for (const Stroke& stroke : strokes_) {
    if (stroke.Fill) {
      painter.fillRect(stroke.Area, paper_);
    } else {
      painter.drawLine(QPointF(stroke.Line.p1()) + centre, QPointF(stroke.Line.p2()) + centre);
    }
  }
  painter.restore();
}

void TImage::paintEvent(QPaintEvent*) {
  if (bitmap_.isNull()) return;  // no picture yet: the parent shows through
  QPainter painter(this);
  Paint(painter, devicePixelRatioF());
}

TCanvas::TCanvas(TImage& image) : image_(image), painter_(&image.Bitmap()) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setPen(QPen(image.Ink(), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter_.setBrush(image.Paper());
}

TCanvas::~TCanvas() {
  painter_.end();
  image_.update();
}

void TCanvas::FillRect(int left, int top, int right, int bottom) {
  const QRect area(left, top, right - left, bottom - top);
  painter_.fillRect(area, painter_.brush());
  image_.Record({true, area, {}});
}

void TCanvas::MoveTo(int x, int y) { pen_position_ = QPoint(x, y); }

void TCanvas::LineTo(int x, int y) {
  const QPoint to(x, y);
  painter_.drawLine(pen_position_, to);
  image_.Record({false, {}, QLine(pen_position_, to)});
  pen_position_ = to;
}
