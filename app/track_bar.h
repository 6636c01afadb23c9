// A track bar: a horizontal slider that also shows a selection range, a highlighted band in its
// channel with a small mark at each end, on the side of the ticks. The cents meter uses the band
// for the range a tuned note stays within.
//
// The ticks and the handle must stand out from the window in a dark or high-contrast palette too.
// The style draws them in a darker shade of the window's colour, which on a dark window is all
// but invisible (black on black in high contrast); so on a dark window (light text) the ticks and
// the handle's outline are drawn in the text colour, or in black or white if even that is too
// faint. On a light window, as in the default palette, the meter is drawn as the style draws it.
#pragma once

#include <QColor>
#include <QImage>
#include <QSlider>
#include <optional>

class QStyleOptionSlider;

class TTrackBar : public QSlider {
 public:
  explicit TTrackBar(QWidget* parent);

  void SetSelection(int start, int end);
  int SelStart() const { return sel_start_; }
  int SelEnd() const { return sel_end_; }

  // A steady reading: the handle goes to it. A screen reader is offered the position as a value
  // only while a reading holds, and hears of it when it moves or comes back.
  void ShowReading(int value);
  // No reading holds any more: the handle stays where it is, but is no value.
  void DropReading() { holds_reading_ = false; }
  bool HoldsReading() const { return holds_reading_; }

  // The colour ticks and the handle's outline are drawn in instead of the style's; none on a
  // light window.
  std::optional<QColor> MarkInk() const;
  QRect HandleRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int HandleCentre(QStyleOptionSlider option, int value) const;
  void PaintSelection(QPainter& painter, const QStyleOptionSlider& option) const;
  QImage TicksLayer(const QStyleOptionSlider& option) const;

  int sel_start_ = 0;
  int sel_end_ = 0;
  bool holds_reading_ = false;
};
