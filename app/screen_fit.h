// Where a top-level window goes: at its designed place when it fits there whole, otherwise moved
// just enough to lie within the screen's available area. Designed places are in pixels of a
// screen at the designed resolution; at a scale factor of 1.5 or 2 the window is larger in
// those pixels and the screen smaller, so the place that fits at 1 may leave half the window
// below the screen's edge.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The top-left corner for a window whose frame (title bar and borders included) is `frame`:
// unchanged when it lies within `available`; else shifted left and up until its right and bottom
// edges are in, then right and down until its left and top edges are (the title bar stays
// reachable on a screen too small for the whole window).
QPoint PlaceOnScreen(const QRect& frame, const QRect& available);

// The frame the window system will draw around `window`: its own once it is shown with one, else
// a title bar and borders as the style draws them.
QMargins FrameMargins(const QWidget& window);

// Moves `window` to `designed` (the top-left corner of its frame), or within its screen's
// available area where it does not fit there.
void PlaceOnItsScreen(QWidget& window, const QPoint& designed);

// The size for a resizable window whose frame adds `margins` to it: unchanged when the frame fits
// within `available`, else cut to the largest that fits there, though never below `least` (the
// placing then keeps its title bar on the screen).
QSize FitWithin(const QSize& size, const QMargins& margins, const QSize& available,
                const QSize& least);

// Where a window opened beside another goes by design: right of `owner_frame`, a little apart,
// their tops level.
QPoint BesidePlace(const QRect& owner_frame);

// Opens `window` (resizable) beside `owner`, on the owner's screen: at its designed place when it
// fits there, moved in where it does not, and made smaller when it is larger than the screen.
void PlaceBeside(QWidget& window, const QWidget& owner);
