#include "track_bar.h"

#include <QAccessible>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionSlider>

#include "contrast.h"

namespace {
constexpr int kMarkHalfWidth = 3;  // the selection marks are small triangles
constexpr int kMarkHeight = 4;
constexpr qreal kHandleRadius = 2;  // the outline follows the style's rounded handle
}  // namespace

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TTrackBar::SetSelection(int start, int end) {
  sel_start_ = start;
  sel_end_ = end;
  update();
}

void TTrackBar::ShowReading(int value) {
  const bool comes_back = !holds_reading_;
  const int before = this->value();
  // Offered before the move, which the slider tells a screen reader of itself.
  holds_reading_ = true;
  setValue(value);
  if (comes_back && this->value() == before) {
    QAccessibleValueChangeEvent event(this, before);
    QAccessible::updateAccessibility(&event);
  }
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

// The style's ticks alone, on a transparent layer at the device's resolution.
QImage TTrackBar::TicksLayer(const QStyleOptionSlider& option) const {
  const qreal ratio = devicePixelRatioF();
  QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(ratio);
  layer.fill(Qt::transparent);
  QPainter painter(&layer);
  QStyleOptionSlider ticks = option;
  ticks.subControls = QStyle::SC_SliderTickmarks;
  style()->drawComplexControl(QStyle::CC_Slider, &ticks, &painter, this);
  return layer;
}

std::optional<QColor> TTrackBar::MarkInk() const {
  const QPalette& colours = palette();
  const QColor window = colours.color(backgroundRole());
  const QColor text = colours.color(QPalette::Active, QPalette::WindowText);
  // A light window keeps the style's own marks; a dark one (light text) gets marks in the text
  // colour, or black or white if even that is too faint.
  if (RelativeLuminance(window) >= RelativeLuminance(text)) return std::nullopt;
  return InkFor(window, text);
}

QRect TTrackBar::HandleRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

// The handle is painted last, over the band, as on a native track bar.
void TTrackBar::paintEvent(QPaintEvent*) {
  const std::optional<QColor> ink = MarkInk();
  QPainter painter(this);
  QStyleOptionSlider option;
  initStyleOption(&option);

  QStyleOptionSlider under = option;
  under.subControls = QStyle::SC_SliderGroove | (ink ? QStyle::SC_None : QStyle::SC_SliderTickmarks);
  style()->drawComplexControl(QStyle::CC_Slider, &under, &painter, this);
  if (ink) {
    // The style's ticks where the style puts them, in the ink.
    QImage ticks = TicksLayer(option);
    QPainter recolour(&ticks);
    recolour.setCompositionMode(QPainter::CompositionMode_SourceIn);
    recolour.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), *ink);
    recolour.end();
    painter.drawImage(0, 0, ticks);
  }

  PaintSelection(painter, option);

  QStyleOptionSlider handle = option;
  handle.subControls = QStyle::SC_SliderHandle;
  style()->drawComplexControl(QStyle::CC_Slider, &handle, &painter, this);
  if (ink) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(*ink, 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF outline = QRectF(style()->subControlRect(QStyle::CC_Slider, &option,
                                                          QStyle::SC_SliderHandle, this))
                               .adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(outline, kHandleRadius, kHandleRadius);
  }
}
