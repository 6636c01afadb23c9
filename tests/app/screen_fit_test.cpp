// The window wholly on its screen: where a frame goes within an available area, and the window
// itself on the screens and scale factors it is run with (the offscreen screen is set per run,
// see CMakeLists.txt: 1024x600 and 1366x768 at scales 1, 1.5 and 2).
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "screen_fit.h"
#include "window_fixture.h"

namespace {

struct Placing {
  const char* name;
  QRect frame;
  QRect available;
  QPoint expected;
};

TEST(PlaceOnScreen, KeepsAPlaceThatFitsAndMovesTheLeastOtherwise) {
  const QRect small(0, 0, 683, 384);  // 1366x768 at scale 2
  const Placing kPlacings[] = {
      {"fits: stays", {237, 297, 474, 288}, {0, 0, 1024, 600}, {237, 297}},
      {"fits to the last pixel: stays", {0, 0, 1024, 600}, {0, 0, 1024, 600}, {0, 0}},
      {"below the bottom: up", {237, 297, 474, 288}, {0, 0, 1024, 576}, {237, 288}},
      {"past both edges: up and left", {237, 297, 474, 288}, small, {209, 96}},
      {"a panel on top and left: below and right of it", {0, 0, 474, 288}, {40, 30, 900, 700},
       {40, 30}},
      {"larger than the screen: the title bar stays on it", {237, 297, 474, 288},
       {0, 0, 400, 250}, {0, 0}},
      {"a second screen to the right", {1200, 700, 474, 288}, {1024, 0, 1366, 768},
       {1200, 480}},
  };
  for (const Placing& p : kPlacings) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(PlaceOnScreen(p.frame, p.available), p.expected);
  }
}

using WindowOnScreenTest = WindowTest;

// Run as it is on the default offscreen screen too (800x600 at scale 1), where it keeps its place.
TEST_F(WindowOnScreenTest, LiesWhollyOnTheScreenAndKeepsItsPlaceWhereItFits) {
  form.show();
  const QRect available = form.screen()->availableGeometry();
  const QRect frame(form.pos(), form.size().grownBy(FrameMargins(form)));
  SCOPED_TRACE("screen " + std::to_string(available.width()) + "x" +
               std::to_string(available.height()) + " in pixels of the design, scale " +
               std::to_string(form.devicePixelRatioF()));
  EXPECT_TRUE(available.contains(frame)) << "frame " << ::testing::PrintToString(frame);
  const char* designed = std::getenv("SONIMET_EXPECT_DESIGNED_PLACE");
  const bool expect_designed = designed == nullptr || std::string(designed) == "1";
  EXPECT_EQ(form.pos() == QPoint(237, 297), expect_designed) << ::testing::PrintToString(form.pos());
  EXPECT_EQ(form.size(), QSize(466, 258));
}

}  // namespace
