#include "track_bar.h"

#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {
constexpr int kMarkHalfWidth = 3;  // the selection marks are small triangles
constexpr int kMarkHeight = 4;
}  // namespace

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TTrackBar::SetSelection(int start, int end) {
  sel_start_ = start;
  sel_end_ = end;
  update();
}

// Where the handle's centre would be for value: the style decides, so the band lines up with the
// handle and the ticks whatever style draws them.
int TTrackBar::HandleCentre(QStyleOptionSlider option, int value) const {
  option.sliderPosition = value;
  option.sliderValue = value;
  return style()
      ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this)
      .center()
      .x();
}

void TTrackBar::PaintSelection(QPainter& painter, const QStyleOptionSlider& option) const {
  if (sel_end_ <= sel_start_) return;
  const QRect groove =
      style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const int left = HandleCentre(option, sel_start_);
  const int right = HandleCentre(option, sel_end_);
  const QColor band = palette().color(QPalette::Active, QPalette::Highlight);

  const QRect channel = groove.adjusted(0, 1, 0, -1);
  painter.fillRect(QRect(QPoint(left, channel.top()), QPoint(right, channel.bottom())), band);

  // Marks on the tick side, pointing at the channel.
  const bool above = tickPosition() != QSlider::TicksBelow;
  const int tip = above ? groove.top() - 1 : groove.bottom() + 1;
  const int base = above ? tip - kMarkHeight : tip + kMarkHeight;
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(QPalette::Active, QPalette::WindowText));
  for (int x : {left, right}) {
    painter.drawPolygon(QPolygon(
        {QPoint(x - kMarkHalfWidth, base), QPoint(x + kMarkHalfWidth, base), QPoint(x, tip)}));
  }
}

// The handle is painted last, over the band, as on a native track bar.
void TTrackBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionSlider option;
  initStyleOption(&option);

  QStyleOptionSlider under = option;
  under.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
  style()->drawComplexControl(QStyle::CC_Slider, &under, &painter, this);

  PaintSelection(painter, option);

  QStyleOptionSlider handle = option;
  handle.subControls = QStyle::SC_SliderHandle;
  style()->drawComplexControl(QStyle::CC_Slider, &handle, &painter, this);
}
