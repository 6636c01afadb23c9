// The window as designed: every control in its place with its caption, font and colours, the
// controls the user cannot operate, the tab order, the access keys and the initial display.
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <algorithm>

#include "image.h"
#include "shape.h"
#include "sonimet_version.h"
#include "track_bar.h"
#include "window_fixture.h"

namespace {

constexpr char kCaption[] = "Sonimet v1.3  (c) the Sonimet authors";
constexpr char kSeeAlso[] = "See also: http://" SONIMET_WEB_HOST "/audio/";

const QColor kLime(0x00, 0xFF, 0x00);
const QColor kAqua(0x00, 0xFF, 0xFF);

using LayoutTest = WindowTest;

TEST_F(LayoutTest, WindowHasFixedSizePositionAndExactCaption) {
  EXPECT_EQ(form.windowTitle(), kCaption);
  EXPECT_EQ(form.size(), QSize(466, 258));
  EXPECT_EQ(form.minimumSize(), QSize(466, 258)) << "the user must not resize it";
  EXPECT_EQ(form.maximumSize(), QSize(466, 258));
  EXPECT_EQ(form.pos(), QPoint(237, 297));
}

// What the desktop shows in the title bar: Qt appends the application's display name to a
// caption that does not end with it, and only a real window system shows the result.
TEST_F(LayoutTest, TitleBarShowsTheCaptionWithNothingAppended) {
  if (QGuiApplication::platformName() != "xcb") {
    GTEST_SKIP() << "the " << QGuiApplication::platformName().toStdString()
                 << " platform has no title bar; the run under Xvfb checks it";
  }
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(form.winId()), "_NET_WM_NAME", "WM_NAME"});
  if (!xprop.waitForFinished(5000) || xprop.exitCode() != 0) {
    GTEST_SKIP() << "xprop (x11-utils) is needed to read the title the window system holds";
  }
  const QString output = QString::fromUtf8(xprop.readAllStandardOutput());
  const QRegularExpression property(R"re((_NET_WM_NAME|WM_NAME)\([A-Z0-9_]+\) = "(.*)")re");
  int found = 0;
  for (auto it = property.globalMatch(output); it.hasNext(); ++found) {
    const auto match = it.next();
    EXPECT_EQ(match.captured(2), kCaption) << match.captured(1).toStdString();
  }
  EXPECT_EQ(found, 2) << output.toStdString();
}

// Where each control shows on the window, in the window's own coordinates (a control inside a
// group box lies at the box's place plus its own), as the user sees it.
TEST_F(LayoutTest, EveryControlShowsWhereDesigned) {
  struct Placement {
    const QWidget* control;
    QRect on_window;  // left, top, width, height
  };
  // clang-format off
  const Placement kPlacements[] = {
      {form.GroupBox1, {8, 8, 241, 97}},
      {form.Shape1, {16, 24, 225, 73}},
      {form.FreqLabel, {16, 32, 169, 56}},
      {form.Label2, {192, 56, 25, 24}},
      {form.Button1, {384, 192, 73, 25}},
      {form.GroupBox2, {8, 112, 241, 97}},
      {form.Shape2, {16, 128, 225, 73}},
      {form.NoteLabel, {80, 136, 73, 56}},
      {form.ComboBox1, {272, 200, 81, 21}},
      {form.GroupBox3, {264, 8, 193, 169}},
      {form.TrackBar1, {8, 216, 249, 45}},
      {form.CentLabel, {160, 160, 61, 24}},
      {form.Button2, {288, 224, 73, 25}},
      {form.Image1, {272, 24, 177, 145}},
      {form.StopButton, {384, 224, 75, 25}},
  };
  // clang-format on
  form.show();
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.control->objectName().toStdString());
    EXPECT_TRUE(p.control->isVisible());
    EXPECT_EQ(QRect(p.control->mapTo(&form, QPoint(0, 0)), p.control->size()), p.on_window);
  }
}

// The address depends on the build's host, so the label takes its caption's width, as an auto-size
// label does; it stays where designed and within the window.
TEST_F(LayoutTest, SeeAlsoLabelHoldsTheWholeAddress) {
  EXPECT_EQ(form.Label1->text(), kSeeAlso);
  EXPECT_EQ(form.Label1->parentWidget(), &form);
  EXPECT_EQ(form.Label1->pos(), QPoint(264, 176));
  EXPECT_EQ(form.Label1->height(), 13);
  EXPECT_GE(form.Label1->width(), form.Label1->fontMetrics().horizontalAdvance(kSeeAlso));
  EXPECT_LE(form.Label1->geometry().right(), form.width() - 1);
}

TEST_F(LayoutTest, CaptionsAndAccessKeysAreAsDesigned) {
  const std::pair<const QGroupBox*, const char*> kGroups[] = {
      {form.GroupBox1, "Frequency"}, {form.GroupBox2, "Note"}, {form.GroupBox3, "Oscilloscope"}};
  for (const auto& [group, title] : kGroups) EXPECT_EQ(group->title(), title);

  struct ButtonCase {
    const QPushButton* button;
    const char* caption;
    QKeySequence access_key;
  };
  const ButtonCase kButtons[] = {{form.Button1, "&Start", QKeySequence("Alt+S")},
                                 {form.Button2, "DevCaps", QKeySequence()},
                                 {form.StopButton, "Sto&p", QKeySequence("Alt+P")}};
  for (const ButtonCase& c : kButtons) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.button->text(), c.caption);
    EXPECT_EQ(c.button->shortcut(), c.access_key);
  }
}

struct ReadoutCase {
  const char* name;
  QString caption;
  int pixels;
  QColor colour;
  Qt::Alignment horizontal;
};

// The four readouts: their own bold Arial (metric twin: Liberation Sans), their own colour on a
// black panel they paint themselves, their captions before any block.
TEST_F(LayoutTest, ReadoutsShowDesignedCaptionsFontsAndColours) {
  const ReadoutCase kReadouts[] = {
      {"FreqLabel", "440.0", 48, kLime, Qt::AlignRight},
      {"Label2", "Hz", 21, kLime, Qt::AlignLeft},
      {"NoteLabel", "A", 48, kAqua, Qt::AlignHCenter},
      {"CentLabel", "+0%", 21, kAqua, Qt::AlignRight},
  };
  for (const ReadoutCase& c : kReadouts) {
    SCOPED_TRACE(c.name);
    const auto* label = form.findChild<QLabel*>(c.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), c.caption);
    EXPECT_EQ(label->font().pixelSize(), c.pixels);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(QFontInfo(label->font()).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(label->font()).pixelSize(), c.pixels);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), c.colour);
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, c.horizontal);

    // The text fits its box: nothing of it is cut off.
    const QFontMetrics metrics(label->font());
    EXPECT_LE(metrics.boundingRect(c.caption).width(), label->width());
    EXPECT_LE(metrics.height(), label->height());
  }
}

// Everything else takes the window's 11-pixel dialog face, for which the nearest face at hand
// stands in: Liberation Sans, which the set-up installs.
TEST_F(LayoutTest, OtherControlsTakeTheWindowsFont) {
  EXPECT_EQ(form.font().family(), "MS Sans Serif");
  EXPECT_EQ(form.font().pixelSize(), 11);
  const QString family = QFontInfo(form.font()).family();
  EXPECT_EQ(family, "Liberation Sans");
  const QWidget* kTakers[] = {form.GroupBox1, form.GroupBox2,  form.GroupBox3, form.Button1,
                              form.Button2,   form.StopButton, form.ComboBox1, form.Label1};
  for (const QWidget* control : kTakers) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_EQ(QFontInfo(control->font()).pixelSize(), 11);
    EXPECT_EQ(QFontInfo(control->font()).family(), family);
  }
  // Button captions fit with room for the frame on both sides.
  for (const QPushButton* button : {form.Button1, form.Button2, form.StopButton}) {
    SCOPED_TRACE(button->text().toStdString());
    const QString shown = QString(button->text()).remove('&');
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    EXPECT_LE(button->fontMetrics().horizontalAdvance(shown) + 2 * margin, button->width());
  }
}

// Each readout shows as one black panel: the shape beneath, the labels' own backgrounds above.
TEST_F(LayoutTest, ReadoutGroupsShowBlackPanels) {
  for (QWidget* group : {form.GroupBox1, form.GroupBox2}) {
    SCOPED_TRACE(group->objectName().toStdString());
    const auto* shape = group->findChild<TShape*>();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->BrushColour(), QColor(Qt::black));
    const QImage image = group->grab().toImage();
    const QRect panel = shape->geometry();
    // Corners of the panel, away from any text, and a row between shape top and label top.
    for (const QPoint p :
         {panel.topLeft(), panel.topRight(), panel.bottomLeft(), panel.bottomRight(),
          panel.center() + QPoint(0, -panel.height() / 2 + 4)}) {
      EXPECT_EQ(QColor(image.pixel(p)), QColor(Qt::black)) << p.x() << "," << p.y();
    }
  }
}

// The readouts paint in their colours: the designed glyphs show up in lime and aqua.
TEST_F(LayoutTest, ReadoutsPaintTheirColours) {
  const std::pair<QLabel*, QColor> kCases[] = {{form.FreqLabel, kLime}, {form.NoteLabel, kAqua}};
  for (const auto& [label, colour] : kCases) {
    const QImage image = label->grab().toImage();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) painted += QColor(image.pixel(x, y)) == colour;
    }
    EXPECT_GT(painted, 100) << label->objectName().toStdString();
  }
}

TEST_F(LayoutTest, FilterChoiceIsShownButCannotBeUsed) {
  const QComboBox* combo = form.ComboBox1;
  EXPECT_FALSE(combo->isEnabled());
  EXPECT_TRUE(combo->isEditable()) << "a drop-down combo box has an edit field";
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "Unfiltered");
  EXPECT_EQ(combo->itemText(1), "A 440");
  EXPECT_EQ(combo->itemText(2), "C 262");
  EXPECT_EQ(combo->currentText(), "Unfiltered");
}

TEST_F(LayoutTest, MeterIsADisabledTrackBarWithTheTenCentBand) {
  const TTrackBar* meter = form.TrackBar1;
  EXPECT_FALSE(meter->isEnabled());
  EXPECT_EQ(meter->orientation(), Qt::Horizontal);
  EXPECT_EQ(meter->minimum(), -50);
  EXPECT_EQ(meter->maximum(), 50);
  EXPECT_EQ(meter->value(), 0);
  EXPECT_EQ(meter->pageStep(), 5);
  EXPECT_EQ(meter->tickInterval(), 5);
  EXPECT_EQ(meter->tickPosition(), QSlider::TicksAbove);
  EXPECT_EQ(meter->SelStart(), -10);
  EXPECT_EQ(meter->SelEnd(), 10);
}

// The user can neither drag nor key the meter.
TEST_F(LayoutTest, MeterIgnoresTheUser) {
  ShowActive();
  QTest::mouseClick(form.TrackBar1, Qt::LeftButton, {}, QPoint(240, 30));
  QTest::keyClick(form.TrackBar1, Qt::Key_PageUp);
  QTest::keyClick(&form, Qt::Key_Right);
  EXPECT_EQ(form.TrackBar1->value(), 0);
}

// The selection band is painted in the channel, centred on the middle of the meter, a fifth of its
// travel wide (-10..10 of -50..50), with a mark at each end; the handle at 0 lies on top of it.
TEST_F(LayoutTest, MeterPaintsItsSelectionBand) {
  TTrackBar* meter = form.TrackBar1;
  const QImage image = meter->grab().toImage();
  const QColor band = meter->palette().color(QPalette::Active, QPalette::Highlight);

  QStyleOptionSlider option;
  option.initFrom(meter);
  option.minimum = meter->minimum();
  option.maximum = meter->maximum();
  option.orientation = meter->orientation();
  option.tickPosition = meter->tickPosition();
  const QRect groove =
      meter->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, meter);
  const int row = groove.center().y();
  int left = -1;
  int right = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (QColor(image.pixel(x, row)) != band) continue;
    if (left < 0) left = x;
    right = x;
  }
  ASSERT_GE(left, 0) << "no band painted";
  const double travel = groove.width();
  EXPECT_NEAR((left + right) / 2.0, groove.center().x(), 3.0);
  EXPECT_NEAR((right - left) / travel, 0.2, 0.05);
  // The handle at 0 hides the band's middle.
  EXPECT_NE(QColor(image.pixel(groove.center().x(), row)), band);
  // A small mark above each end, on the side of the ticks, points at the channel.
  const QColor mark = meter->palette().color(QPalette::Active, QPalette::WindowText);
  const auto marked = [&](int x, int from, int to) {
    for (int y = std::max(from, 0); y <= std::min(to, image.height() - 1); ++y) {
      if (QColor(image.pixel(x, y)) == mark) return true;
    }
    return false;
  };
  for (int x : {left, right}) {
    int top = row;
    while (top > 0 && QColor(image.pixel(x, top - 1)) == band) --top;
    int bottom = row;
    while (bottom + 1 < image.height() && QColor(image.pixel(x, bottom + 1)) == band) ++bottom;
    EXPECT_TRUE(marked(x, top - 8, top - 1)) << "no mark above the band's end at " << x;
    EXPECT_FALSE(marked(x, bottom + 1, bottom + 8)) << "a mark below the band at " << x;
  }
}

// Tab and Shift+Tab walk the controls in the designed order; of them only the three buttons can
// take focus, so the user meets Start, DevCaps and Stop, round and back.
TEST_F(LayoutTest, TabOrderFollowsTheDesign) {
  ShowActive();
  EXPECT_EQ(QApplication::focusWidget(), form.Button1);
  for (const QWidget* next : {form.Button2, form.StopButton, form.Button1}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
  for (const QWidget* previous : {form.StopButton, form.Button2, form.Button1}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), previous) << previous->objectName().toStdString();
  }
}

// At start the readouts show the designed captions and the oscilloscope only its guides.
TEST_F(LayoutTest, InitialDisplayIsTheEmptyOscilloscope) {
  ASSERT_TRUE(form.Image1->HasPicture()) << "the guides are drawn by the constructor";
  const QImage& bitmap = form.Image1->Bitmap();
  ASSERT_EQ(bitmap.size(), QSize(177, 145));
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      const bool guide = y == 40 || y == 104;
      ASSERT_EQ(IsBlack(bitmap, x, y), guide) << x << "," << y;
      if (!guide) {
        ASSERT_TRUE(IsWhite(bitmap, x, y)) << x << "," << y;
      }
    }
  }
  // What the control shows is its bitmap.
  EXPECT_EQ(form.Image1->grab().toImage().convertToFormat(bitmap.format()), bitmap);
}

}  // namespace
