#include "image.h"

TImage::TImage(QWidget* parent) : QWidget(parent) {}

QImage& TImage::Bitmap() {
  if (bitmap_.isNull()) {
    bitmap_ = QImage(size(), QImage::Format_RGB32);
    bitmap_.fill(Qt::white);
    // The bitmap covers the whole control: nothing beneath needs repainting each block.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  return bitmap_;
}

void TImage::paintEvent(QPaintEvent*) {
  if (bitmap_.isNull()) return;  // no picture yet: the parent shows through
  QPainter painter(this);
  painter.drawImage(0, 0, bitmap_);
}

TCanvas::TCanvas(TImage& image) : image_(image), painter_(&image.Bitmap()) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter_.setBrush(Qt::white);
}

TCanvas::~TCanvas() {
  painter_.end();
  image_.update();
}

void TCanvas::FillRect(int left, int top, int right, int bottom) {
  painter_.fillRect(QRect(left, top, right - left, bottom - top), painter_.brush());
}

void TCanvas::MoveTo(int x, int y) { pen_position_ = QPoint(x, y); }

void TCanvas::LineTo(int x, int y) {
  const QPoint to(x, y);
  painter_.drawLine(pen_position_, to);
  pen_position_ = to;
}
