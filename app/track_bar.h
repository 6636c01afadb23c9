// A track bar: a horizontal slider that also shows a selection range, a highlighted band in its
// channel with a small mark at each end, on the side of the ticks. The cents meter uses the band
// for the range a tuned note stays within.
#pragma once

#include <QSlider>

class QStyleOptionSlider;

class TTrackBar : public QSlider {
 public:
  explicit TTrackBar(QWidget* parent);

  void SetSelection(int start, int end);
  int SelStart() const { return sel_start_; }
  int SelEnd() const { return sel_end_; }

  // Whether the position is a reading that holds; a screen reader is told the value only then.
  void SetHoldsReading(bool holds) { holds_reading_ = holds; }
  bool HoldsReading() const { return holds_reading_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int HandleCentre(QStyleOptionSlider option, int value) const;
  void PaintSelection(QPainter& painter, const QStyleOptionSlider& option) const;

  int sel_start_ = 0;
  int sel_end_ = 0;
  bool holds_reading_ = false;
};
