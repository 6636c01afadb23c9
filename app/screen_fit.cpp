/*
 * Fits the whole frame, not just the client area, into the available area: PlaceOnItsScreen grows
 * the window's size by FrameMargins and moves to what PlaceOnScreen returns.
 */
#include "screen_fit.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

QPoint PlaceOnScreen(const QRect& frame, const QRect& available) {
  if (available.contains(frame)) return frame.topLeft();
  // QRect's right() is left + width - 1, hence the + 1: with right() at 1919, a frame 800 wide
  // starts at 1120 at most.
  int left = std::min(frame.left(), available.right() + 1 - frame.width());
  int top = std::min(frame.top(), available.bottom() + 1 - frame.height());
  left = std::max(left, available.left());
  top = std::max(top, available.top());
  return {left, top};
}

QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  // Without a frame the two rectangles are equal and would give zero margins, so the style's
  // measures are used instead.
  if (window.isVisible() && frame != client) {
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
  }
  const int border = window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
  const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  return {border, title + border, border, border};
}

void PlaceOnItsScreen(QWidget& window, const QPoint& designed) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) {
    window.move(designed);
    return;
  }
  // A top-level window's position is its frame's.
  const QRect frame(designed, window.size().grownBy(FrameMargins(window)));
  window.move(PlaceOnScreen(frame, screen->availableGeometry()));
}
