// A plain filled rectangle with a one-pixel border, laid beneath the readout labels.
#pragma once

#include <QColor>
#include <QWidget>

class TShape : public QWidget {
 public:
  explicit TShape(QWidget* parent, QColor brush = Qt::black, QColor pen = Qt::black);

  QColor BrushColour() const { return brush_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor brush_;
  QColor pen_;
};
