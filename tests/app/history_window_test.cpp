// The pitch history window on the offscreen platform: the points it draws for the blocks it is
// given and the gaps for blocks not read, the note it says is held, and the main window, which
// goes on exactly as before whether the history is open or not.
#include "history_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <cmath>

#include "held_notes_list.h"
#include "sample_block.h"
#include "settled_grab.h"
#include "signals.h"
#include "window_fixture.h"

namespace {

constexpr double kBlockSeconds = static_cast<double>(kBlockLength) / kSampleRate;

double Hz(int midi, double cents = 0) { return 440.0 * std::exp2((midi - 69 + cents / 100) / 12); }
constexpr int kA4 = 69, kB4 = 71;

PitchReading Steady(double hz) { return ReadPitch(static_cast<float>(hz)); }
const PitchReading kUnread{};

// Feeds `count` blocks, one a block time apart from `block` on; answers the block after them.
int Feed(PitchHistoryWindow& window, int block, int count, const PitchReading& reading) {
  for (int i = 0; i < count; ++i, ++block) window.AddReadingAt(block * kBlockSeconds, reading);
  return block;
}

bool IsPaint(QRgb pixel, const QColor& colour) { return pixel == colour.rgb(); }

class HistoryWindowTest : public ::testing::Test {
 protected:
  HistoryWindowTest() { window.resize(640, 320); }

  QImage Picture() { return window.grab().toImage(); }

  PitchHistoryWindow window;
};

TEST_F(HistoryWindowTest, FedBlocksArePointsAndUnreadBlocksAGap) {
  // 20 blocks of A4 in tune, 10 unread, 20 blocks of A4 25 cents sharp.
  int block = Feed(window, 0, 20, Steady(Hz(kA4)));
  block = Feed(window, block, 10, kUnread);
  Feed(window, block, 20, Steady(Hz(kA4, 25)));
  const QImage picture = Picture();
  const QColor a = HistoryNoteColour(kA4);

  // Every steady block is a point of A's colour where its time and cents put it.
  for (int b : {0, 5, 19}) {
    const QPointF place = window.PlaceOf(b * kBlockSeconds, 0);
    EXPECT_TRUE(IsPaint(picture.pixel(place.toPoint()), a)) << "block " << b;
  }
  for (int b : {30, 40, 49}) {
    const QPointF place = window.PlaceOf(b * kBlockSeconds, 25);
    EXPECT_TRUE(IsPaint(picture.pixel(place.toPoint()), a)) << "block " << b;
  }
  // Between the last point before the gap and the first after it, nothing of A's colour at any
  // height: neither a point nor a line joining across.
  const double gap_left = window.PlaceOf(19 * kBlockSeconds, 0).x() + 5;
  const double gap_right = window.PlaceOf(30 * kBlockSeconds, 0).x() - 5;
  ASSERT_GT(gap_right, gap_left);
  const QRectF area = window.PlotArea();
  int painted = 0;
  for (int x = static_cast<int>(gap_left); x <= static_cast<int>(gap_right); ++x) {
    for (int y = static_cast<int>(area.top()); y < static_cast<int>(area.bottom()); ++y) {
      painted += IsPaint(picture.pixel(x, y), a);
    }
  }
  EXPECT_EQ(painted, 0);
  // Between two points read one after the other, the line joins them.
  const QPointF mid = (window.PlaceOf(3 * kBlockSeconds, 0) + window.PlaceOf(4 * kBlockSeconds, 0)) / 2;
  EXPECT_TRUE(IsPaint(picture.pixel(mid.toPoint()), a));
}

TEST_F(HistoryWindowTest, OnlyTheLastThirtySecondsAreKept) {
  const int blocks = static_cast<int>(40 / kBlockSeconds);
  Feed(window, 0, blocks, Steady(Hz(kA4)));
  const auto& readings = window.History().Readings();
  EXPECT_GE(readings.front().Time, window.History().Latest() - PitchHistory::kSpanSeconds);
  EXPECT_NEAR(readings.back().Time - readings.front().Time, PitchHistory::kSpanSeconds,
              kBlockSeconds);
  // The newest reading is at the right edge, the oldest at the left.
  EXPECT_NEAR(window.PlaceOf(readings.back().Time, 0).x(), window.PlotArea().right(), 5);
  EXPECT_NEAR(window.PlaceOf(readings.front().Time, 0).x(), window.PlotArea().left(), 6);
}

TEST_F(HistoryWindowTest, TheHeadNamesTheNoteHeldAndItsLastTwoSeconds) {
  struct Step {
    double Seconds;
    PitchReading Reading;
  };
  struct Case {
    const char* Name;
    std::vector<Step> Steps;
    const char* Head;  // how the head begins
    double Median;     // cents, when a note is held
  };
  const Case cases[] = {
      {"nothing yet", {}, "No note held", 0},
      {"A4 in tune", {{3, Steady(Hz(kA4))}}, "A4 ", 0},
      // The last two seconds only: the sharp end of the note, not its start in tune.
      {"A4 that drifts sharp", {{3, Steady(Hz(kA4))}, {2.5, Steady(Hz(kA4, 20))}}, "A4 ", 20},
      {"A4 then B4", {{3, Steady(Hz(kA4, 20))}, {1, Steady(Hz(kB4, -10))}}, "B4 ", -10},
      {"a short dropout", {{3, Steady(Hz(kA4))}, {2 * kBlockSeconds, kUnread}}, "A4 ", 0},
      {"silence after the note", {{3, Steady(Hz(kA4))}, {3 * kBlockSeconds, kUnread}},
       "No note held", 0},
      {"too few readings", {{3, kUnread}, {2 * kBlockSeconds, Steady(Hz(kA4))}}, "No note held",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PitchHistoryWindow fresh;
    int block = 0;
    for (const Step& step : c.Steps) {
      block = Feed(fresh, block, static_cast<int>(std::lround(step.Seconds / kBlockSeconds)),
                   step.Reading);
    }
    const std::string head = fresh.CurrentText().toStdString();
    EXPECT_EQ(head.rfind(c.Head, 0), 0u) << head;
    if (const auto current = fresh.History().Current()) {
      EXPECT_NEAR(current->MedianCents, c.Median, 0.5);
      EXPECT_LE(current->Readings, static_cast<int>(PitchHistory::kCurrentSeconds / kBlockSeconds) + 1);
      EXPECT_NE(head.find("median"), std::string::npos);
      EXPECT_NE(head.find("spread"), std::string::npos);
    }
  }
}

TEST_F(HistoryWindowTest, DrawnAlikeAtAnyScale) {
  Feed(window, 0, 20, Steady(Hz(kA4, 10)));
  // Twice the pixels: the point sits at twice the place, full colour, its edge smooth.
  QImage sharp(window.size() * 2, QImage::Format_RGB32);
  sharp.setDevicePixelRatio(2);
  window.render(&sharp);
  const QPointF place = window.PlaceOf(10 * kBlockSeconds, 10) * 2;
  EXPECT_TRUE(IsPaint(sharp.pixel(place.toPoint()), HistoryNoteColour(kA4)));
}

using HistoryFromTheTuner = WindowTest;

TEST_F(HistoryFromTheTuner, GetsEveryBlockWhileOpenAndLeavesTheTunerAsItWas) {
  ShowActive();
  const SampleBlock tone = testsig::Sine(440.0, 8000);
  form.BlockCaptured(tone, AnalyseBlock(tone));
  const QImage before = SettledGrab(form);
  EXPECT_EQ(form.PitchHistory(), nullptr) << "made only when asked for";

  form.ShowPitchHistory();
  PitchHistoryWindow* history = form.PitchHistory();
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->isWindow());
  EXPECT_EQ(history->windowTitle(), kPitchHistoryTitle);
  form.BlockCaptured(tone, AnalyseBlock(tone));
  form.BlockCaptured(testsig::Silence(), AnalyseBlock(testsig::Silence()));
  form.BlockCaptured(tone, AnalyseBlock(tone));
  ASSERT_EQ(history->History().Readings().size(), 3u);
  EXPECT_TRUE(history->History().Readings()[0].Reading.Read);
  EXPECT_FALSE(history->History().Readings()[1].Reading.Read);
  EXPECT_EQ(NoteLabel(history->History().Readings()[2].Reading.Name, history->History().Readings()[2].Reading.Octave), "A4");

  // Closed, it hears nothing more; the tuner shows the same block exactly as before.
  history->close();
  form.BlockCaptured(tone, AnalyseBlock(tone));
  EXPECT_EQ(history->History().Readings().size(), 3u);
  // (Back in front, as before: an inactive window's slider is drawn in other colours.)
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(SettledGrab(form), before);
  // Asked for again, the same window comes back.
  form.ShowPitchHistory();
  EXPECT_EQ(form.PitchHistory(), history);
  EXPECT_TRUE(history->isVisible());
}

TEST_F(HistoryFromTheTuner, AssistedReadingsArriveMarked) {
  form.SetAssistedReading(true);
  form.ShowPitchHistory();
  const SampleBlock block = testsig::BlockOf(testsig::HarmonicRich, 0);
  const BlockAnalysis exact = AnalyseBlock(block);
  ASSERT_FALSE(exact.Stable);
  form.BlockCaptured(block, exact);
  const auto& readings = form.PitchHistory()->History().Readings();
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_TRUE(readings[0].Reading.Read);
  EXPECT_TRUE(readings[0].Reading.Assisted);
  EXPECT_EQ(NoteLabel(readings[0].Reading.Name, readings[0].Reading.Octave), "A2");
}

}  // namespace

namespace {

TEST_F(HistoryFromTheTuner, TheContextMenuOpensIt) {
  QAction* entry = nullptr;
  for (QAction* action : form.ContextMenu()->actions()) {
    if (action->text() == kPitchHistoryMenuText) entry = action;
  }
  ASSERT_NE(entry, nullptr) << "no \"Pitch history\" in the context menu";
  EXPECT_EQ(form.PitchHistory(), nullptr);
  entry->trigger();
  ASSERT_NE(form.PitchHistory(), nullptr);
  EXPECT_TRUE(form.PitchHistory()->isVisible());
}

}  // namespace

namespace {

TEST_F(HistoryFromTheTuner, NamesNotesAsTheTunerIsSet) {
  form.ShowPitchHistory();
  form.ChangeSettings([](AppSettings& settings) {
    settings.Tuning.Names = Accidentals::Flats;
    settings.Tuning.ReferenceTenths = 4420;
  });
  const SampleBlock tone = testsig::Sine(466.0, 8000);  // A#4 at 440, Bb4 a little flat at 442
  form.BlockCaptured(tone, AnalyseBlock(tone));
  const auto& readings = form.PitchHistory()->History().Readings();
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_EQ(NoteLabel(readings[0].Reading.Name, readings[0].Reading.Octave), "Bb4");
  // 466.16 Hz is Bb4 at 440; at 442 it lies about 8 cents higher.
  EXPECT_NEAR(readings[0].Reading.Cents, 1200 * std::log2(466.0 / (442.0 * std::exp2(1.0 / 12))),
              1.0);
}

}  // namespace

namespace {

// The held notes as a screen reader finds them: a list, newest first, a row a note once it has
// ended, each row the same object while newer notes push it down.
TEST_F(HistoryWindowTest, HeldNotesAreAListAScreenReaderReadsNewestFirst) {
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window.HeldNotes());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->childCount(), 0);
  EXPECT_EQ(list->text(QAccessible::Name), "Held notes, none yet");

  constexpr int kC4 = 60, kE4 = 64;
  int block = Feed(window, 0, 20, Steady(Hz(kC4)));
  EXPECT_EQ(list->childCount(), 0) << "a note still held is not in the list";
  block = Feed(window, block, 3, kUnread);  // three unread blocks end it
  ASSERT_EQ(list->childCount(), 1);
  QAccessibleInterface* c4 = list->child(0);
  ASSERT_NE(c4, nullptr);
  EXPECT_EQ(c4->role(), QAccessible::ListItem);
  EXPECT_EQ(c4->text(QAccessible::Name).toStdString(),
            "C4, median +0.0 cents, spread +0.0 to +0.0 cents, 1.9 s");

  // A note cut by the next one, its cents spread between 8 and 12.
  for (int i = 0; i < 15; ++i, ++block) {
    window.AddReadingAt(block * kBlockSeconds, Steady(Hz(kE4, i % 3 == 0 ? 8 : i % 3 == 1 ? 10 : 12)));
  }
  Feed(window, block, 5, Steady(Hz(kC4)));
  ASSERT_EQ(list->childCount(), 2);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name).toStdString(),
            "E4, median +10.0 cents, spread +8.0 to +12.0 cents, 1.4 s");
  EXPECT_EQ(list->child(1), c4) << "an older note stays the same object further down";
  EXPECT_EQ(list->indexOfChild(c4), 1);
  EXPECT_EQ(c4->parent(), list);
}

// Tab reaches the list and the arrow keys go through it; it paints nothing over the plot.
TEST_F(HistoryWindowTest, TheHeldNotesTakeTheKeyboardAndLeaveThePlotAsItWas) {
  int block = Feed(window, 0, 10, Steady(Hz(kA4)));
  block = Feed(window, block, 3, kUnread);
  block = Feed(window, block, 10, Steady(Hz(kB4)));
  Feed(window, block, 3, kUnread);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  HeldNotesList* list = window.HeldNotes();
  if (!list->hasFocus()) QTest::keyClick(&window, Qt::Key_Tab);
  ASSERT_TRUE(list->hasFocus()) << "Tab does not reach the held notes";
  EXPECT_EQ(list->CurrentRow(), 0);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->CurrentRow(), 1);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->CurrentRow(), 1) << "past the oldest note";
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_EQ(list->CurrentRow(), 0);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
  ASSERT_NE(face->focusChild(), nullptr);
  EXPECT_TRUE(face->focusChild()->text(QAccessible::Name).startsWith("B4, "));

  const QImage with_list = Picture();
  list->hide();
  const QImage without_list = Picture();
  list->show();
  EXPECT_EQ(with_list, without_list) << "the list shows on the plot";
  EXPECT_FALSE(list->autoFillBackground());
  EXPECT_TRUE(list->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(HeldNoteText, SaysNameMedianSpreadAndDuration) {
  HeldNote note;
  note.Name = "A#";
  note.Octave = 3;
  note.Blocks = 11;
  note.MedianCents = -4.04;
  note.LowCents = -12.36;
  note.HighCents = 0.02;
  EXPECT_EQ(HeldNoteText(note).toStdString(),
            "A#3, median -4.0 cents, spread -12.4 to +0.0 cents, 1.0 s");
}

}  // namespace
