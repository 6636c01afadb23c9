// The windows wholly on their screen: where a frame goes within an available area, how far a
// resizable window shrinks to fit one, and the tuner and its pitch history themselves on the
// screens and scale factors they are run with (the offscreen screen is set per run, see
// CMakeLists.txt: 1024x600 and 1366x768 at scales 1, 1.5 and 2).
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "history_window.h"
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

struct Fitting {
  const char* name;
  QSize size;
  QSize available;
  QSize expected;
};

TEST(FitWithin, ShrinksOnlyWhatDoesNotFitAndNeverBelowTheLeast) {
  const QMargins margins(3, 27, 3, 3);  // a frame 6 wider and 30 higher than the window
  const QSize least(320, 200);
  const Fitting kFittings[] = {
      {"fits: unchanged", {640, 320}, {1024, 600}, {640, 320}},
      {"fits to the last pixel: unchanged", {640, 320}, {646, 350}, {640, 320}},
      {"too high by one: one lower", {640, 320}, {646, 349}, {640, 319}},
      {"too wide and too high (1024x600 at scale 2)", {640, 320}, {512, 300}, {506, 270}},
      {"smaller than the least: the least", {640, 320}, {300, 150}, {320, 200}},
  };
  for (const Fitting& f : kFittings) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(FitWithin(f.size, margins, f.available, least), f.expected);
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

// SONIMET_EXPECT_HISTORY tells where the history should be on this run's screen: "beside" the
// tuner where there is room right of it, "moved" in (whole) where there is not, "shrunk" where
// the screen is smaller than the window. Unset, "moved": the default offscreen screen, 800 wide,
// has no room beside the tuner.
TEST_F(WindowOnScreenTest, HistoryOpensBesideTheTunerWhollyOnTheScreen) {
  form.show();
  form.ShowPitchHistory();
  PitchHistoryWindow& history = *form.PitchHistory();
  const QRect available = history.screen()->availableGeometry();
  const QRect tuner(form.pos(), form.size().grownBy(FrameMargins(form)));
  const QRect frame(history.pos(), history.size().grownBy(FrameMargins(history)));
  SCOPED_TRACE("screen " + ::testing::PrintToString(available) + ", tuner " +
               ::testing::PrintToString(tuner) + ", history " + ::testing::PrintToString(frame));
  EXPECT_TRUE(available.contains(frame));
  const char* where = std::getenv("SONIMET_EXPECT_HISTORY");
  const std::string expected = where != nullptr ? where : "moved";
  EXPECT_EQ(frame.left() > tuner.right() && frame.top() == tuner.top(), expected == "beside");
  EXPECT_EQ(history.size() == QSize(640, 320), expected != "shrunk");

  // Opened again, it comes back where it was left.
  const QPoint left_at = available.topLeft();
  history.move(left_at);
  history.close();
  form.ShowPitchHistory();
  EXPECT_EQ(history.pos(), left_at);
}

}  // namespace
