// The oscilloscope's picture: a control that shows a bitmap, and a canvas that draws on it with a
// current pen position (move to, line to). The bitmap is made on first use at the control's own
// size; whatever is drawn outside it is clipped.
//
// On a screen with more device pixels than logical ones (HiDPI), the same strokes are drawn again
// at the screen's resolution, smoothly, instead of enlarging the bitmap's pixels; at a ratio of 1
// the bitmap is shown as it is.
#pragma once

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <vector>

class TImage : public QWidget {
 public:
  explicit TImage(QWidget* parent);

  bool HasPicture() const { return !bitmap_.isNull(); }
  QImage& Bitmap();  // made on first use, of the paper's colour

  // White paper and black ink as designed; a palette of the user's may ask for others. Takes
  // effect from the next fill on.
  void SetColours(const QColor& paper, const QColor& ink);
  const QColor& Paper() const { return paper_; }
  const QColor& Ink() const { return ink_; }

  // What the canvas drew since the bitmap was last covered: a fill, or a line.
  struct Stroke {
    bool Fill;
    QRect Area;  // a fill
    QLine Line;  // a line, both ends drawn
  };
  void Record(const Stroke& stroke);

  // Paints the picture for a device of `ratio` device pixels to a logical one.
  void Paint(QPainter& painter, qreal ratio) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage bitmap_;
  std::vector<Stroke> strokes_;
  QColor paper_{Qt::white};
  QColor ink_{Qt::black};
};

// Draws on an image's bitmap with a solid brush of its paper's colour (white) and a solid
// one-pixel pen of its ink's (black), without antialiasing, so every pixel is either the pen's or untouched. Repaints the image when done.
class TCanvas {
 public:
  explicit TCanvas(TImage& image);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Fills left..right-1, top..bottom-1 with the brush.
  void FillRect(int left, int top, int right, int bottom);
  void MoveTo(int x, int y);
  // A line from the pen position to (x, y), which becomes the new pen position.
  void LineTo(int x, int y);

 private:
  TImage& image_;
  QPainter painter_;
  QPoint pen_position_;
};
