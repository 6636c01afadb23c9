#include "shape.h"

#include <QPainter>

TShape::TShape(QWidget* parent, QColor brush, QColor pen)
    : QWidget(parent), brush_(brush), pen_(pen) {}

void TShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(pen_);
  painter.setBrush(brush_);
  // The border lies inside the bounds, so the shape covers exactly its own rectangle.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
