/*
 * Works out window places with plain rectangle arithmetic and applies them to Qt widgets. The two
 * placing functions build the frame's rectangle from the window's size and FrameMargins, pass it
 * through PlaceOnScreen and move the window to the result. Without a screen they use the designed
 * place unchanged.
 */
#include "screen_fit.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

QPoint PlaceOnScreen(const QRect& frame, const QRect& available) {
  if (available.contains(frame)) return frame.topLeft();
  // QRect's right() is left + width - 1, hence the + 1. On a screen spanning 0 to 1919, a frame
  // 600 wide at 1500 moves to 1919 + 1 - 600 = 1320.
  int left = std::min(frame.left(), available.right() + 1 - frame.width());
  int top = std::min(frame.top(), available.bottom() + 1 - frame.height());
  left = std::max(left, available.left());
  top = std::max(top, available.top());
  return {left, top};
}

QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  // A shown window may not have its frame yet; then both rectangles are equal and the style's
  // estimate below is used.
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

QSize FitWithin(const QSize& size, const QMargins& margins, const QSize& available,
                const QSize& least) {
  const QSize room = available.shrunkBy(margins);
  return size.boundedTo(room).expandedTo(least);
}

QPoint BesidePlace(const QRect& owner_frame) {
  constexpr int kGap = 8;
  return {owner_frame.right() + 1 + kGap, owner_frame.top()};
}

void PlaceBeside(QWidget& window, const QWidget& owner) {
  const QRect owner_frame(owner.pos(), owner.size().grownBy(FrameMargins(owner)));
  const QScreen* screen = owner.screen();
  if (screen == nullptr) {
    window.move(BesidePlace(owner_frame));
    return;
  }
  const QRect available = screen->availableGeometry();
  // The window system frames both alike, and the owner's frame is known once it is shown, the
  // new window's only after.
  const QMargins margins = FrameMargins(owner);
  // Resized first, since the frame below is built from the size the window then has.
  window.resize(FitWithin(window.size(), margins, available.size(), window.minimumSize()));
  const QRect frame(BesidePlace(owner_frame), window.size().grownBy(margins));
  window.move(PlaceOnScreen(frame, available));
}
