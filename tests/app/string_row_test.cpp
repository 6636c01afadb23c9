// The window with an instrument: the string row under the readouts in each palette (the nearest
// string lit in aqua, the others as the palette paints buttons), the note readout naming the
// string with the cents to its target, a string held by key or click, the way to a string far out
// of tune, what a screen reader hears, the choice kept across a restart; and Chromatic, the
// default, with every pixel as designed.
#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <cmath>

#include "app_settings.h"
#include "contrast.h"
#include "settled_grab.h"
#include "signals.h"
#include "speech_pace.h"
#include "string_row.h"
#include "track_bar.h"
#include "window_fixture.h"

namespace {

double EqualHz(int midi) { return 440.0 * std::exp2((midi - 69) / 12.0); }

QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::ButtonText, Qt::white);
  return p;
}

QPalette HighContrastPalette() {
  QPalette p(Qt::white, Qt::black);
  p.setColor(QPalette::Window, Qt::black);
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::Base, Qt::black);
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Button, Qt::black);
  p.setColor(QPalette::ButtonText, Qt::white);
  return p;
}

// Aqua as a style paints a button face of it: a light shade of cyan, whatever its gradient.
bool NearAqua(QRgb pixel) {
  return qGreen(pixel) > 180 && qBlue(pixel) > 180 && qRed(pixel) < qGreen(pixel) - 60;
}

// Pixels of `area` near the lit aqua, and the strongest contrast of any of them against `face`.
int AquaPixels(const QImage& image, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += NearAqua(image.pixel(x, y)) ? 1 : 0;
  }
  return count;
}
double StrongestAgainst(const QImage& image, const QRect& area, const QColor& face) {
  double best = 1.0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      best = std::max(best, ContrastRatio(QColor(image.pixel(x, y)), face));
    }
  }
  return best;
}

class StringWindowTest : public WindowTest {
 protected:
  StringWindowTest() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
  }

  void Choose(const char* instrument) {
    form.ChangeSettings([instrument](AppSettings& s) { s.Strings = FindInstrument(instrument); });
  }
  // Shows a tone; answers the cents the window should show for it from `target` Hz: those of the
  // frequency the block reads.
  int ShowTone(double hz, double target) {
    const BlockAnalysis analysis = Show(testsig::Sine(hz, 10000.0));
    EXPECT_TRUE(analysis.Stable) << hz;
    return static_cast<int>(std::lround(1200 * std::log2(analysis.Frequency / target)));
  }
  // A key as a user presses it: to the control that has the focus (Start, at first).
  void Press(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &form, key);
  }
  QString SpokenNote() {
    return QAccessible::queryAccessibleInterface(form.NoteLabel)->text(QAccessible::Name);
  }
  QAction* MenuEntry(const QString& start) {
    auto* menu = form.ContextMenu()->findChild<QMenu*>(QStringLiteral("InstrumentMenu"));
    if (menu == nullptr) return nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text().remove('&').startsWith(start)) return action;
    }
    return nullptr;
  }

  QTemporaryDir config_;
};

// Chromatic is the window as designed: an instrument chosen and dropped again leaves not one
// pixel changed, nor the window's size, and the readouts read as before.
TEST_F(StringWindowTest, ChromaticKeepsEveryPixel) {
  ShowActive();
  ShowTone(110.0, 110.0);
  const QImage designed = SettledGrab(form);
  EXPECT_EQ(form.size(), QSize(466, 258));
  EXPECT_FALSE(form.Strings->isVisible());
  ASSERT_NE(MenuEntry("Chromatic"), nullptr);
  EXPECT_TRUE(MenuEntry("Chromatic")->isChecked());

  MenuEntry("guitar ")->trigger();
  EXPECT_EQ(form.size(), QSize(466, kStringRowTop + kStringRowHeight));
  EXPECT_TRUE(form.Strings->isVisible());
  ShowTone(110.0, 110.0);
  EXPECT_EQ(form.NoteLabel->text(), "A2");

  MenuEntry("Chromatic")->trigger();
  EXPECT_FALSE(form.Settings().Strings);
  ShowTone(110.0, 110.0);
  EXPECT_EQ(form.NoteLabel->text(), "A");
  EXPECT_EQ(form.size(), QSize(466, 258));
  Press(Qt::Key_1);  // no string to hold
  EXPECT_FALSE(form.HeldString());
  EXPECT_EQ(SettledGrab(form), designed);
}

// In each palette: one button a string in the readouts' column, the string the reading belongs
// to lit in aqua with dark text, no other lit; the note readout names it and the cents are to
// its target.
TEST_F(StringWindowTest, StringRowInEachPalette) {
  const struct {
    const char* name;
    QPalette palette;
  } kPalettes[] = {{"default", QPalette()}, {"dark", DarkPalette()},
                   {"high contrast", HighContrastPalette()}};
  for (const auto& p : kPalettes) {
    SCOPED_TRACE(p.name);
    form.setPalette(p.palette);
    Choose("guitar");
    ShowActive();
    const double a2 = EqualHz(45);
    const int cents = ShowTone(a2 * std::exp2(3 / 1200.0), a2);
    EXPECT_EQ(form.NoteLabel->text(), "A2");
    EXPECT_EQ(form.CentLabel->text(), QString::fromStdString(FormatCents(cents)));
    EXPECT_NEAR(cents, 3, 1);
    ASSERT_EQ(form.Strings->Count(), 6u);
    EXPECT_EQ(form.Strings->Lit(), std::optional<std::size_t>(1));
    const QImage image = SettledGrab(form);
    for (std::size_t i = 0; i < form.Strings->Count(); ++i) {
      const QPushButton* button = form.Strings->Button(i);
      const QRect face(button->mapTo(&form, QPoint(3, 3)), button->size() - QSize(6, 6));
      EXPECT_LE(face.right(), 257) << "within the readouts' column";
      EXPECT_GE(face.top(), 258) << "below the designed window";
      const int aqua = AquaPixels(image, face);
      if (i == 1) {
        EXPECT_GT(aqua, face.width() * face.height() / 2) << "lit";
        EXPECT_GE(StrongestAgainst(image, face, QColor(0, 0xFF, 0xFF)), 7.0) << "its text";
      } else {
        EXPECT_EQ(aqua, 0) << "string " << i + 1;
        EXPECT_GE(StrongestAgainst(image, face, button->palette().color(QPalette::Button)), 4.5)
            << "string " << i + 1 << "'s name on its face";
      }
    }
    // Not steady: nothing lit, the note blank.
    Show(testsig::Silence());
    EXPECT_FALSE(form.Strings->Lit());
    EXPECT_EQ(AquaPixels(SettledGrab(form), QRect(0, kStringRowTop, 466, kStringRowHeight)), 0);
    form.ChangeSettings([](AppSettings& s) { s = AppSettings{}; });
  }
}

// A string far from every string: the nearest named with the way to it; held, a string is
// measured from however far off, by key or by click, and let go by the same again.
TEST_F(StringWindowTest, HeldStringAndTheWayToAStringFarOut) {
  ShowActive();
  Choose("guitar");
  ASSERT_EQ(QApplication::focusWidget(), form.Button1) << "the focus as designed";
  // G2 lies 300 cents above E2 and 200 below A2.
  int cents = ShowTone(98.0, EqualHz(45));
  EXPECT_EQ(form.NoteLabel->text(), "A2");
  EXPECT_EQ(form.CentLabel->text(), QString::fromStdString(FormatCents(cents)));
  EXPECT_EQ(form.Strings->Guide()->text(), "A2: 2 semitones flat, tune up");
  EXPECT_EQ(form.TrackBar1->value(), -50) << "the meter at its end";

  Press(Qt::Key_1);
  EXPECT_EQ(form.HeldString(), std::optional<std::size_t>(0));
  EXPECT_TRUE(form.Strings->Button(0)->isChecked());
  cents = ShowTone(98.0, EqualHz(40));
  EXPECT_EQ(form.NoteLabel->text(), "E2");
  EXPECT_NEAR(cents, 300, 1);
  EXPECT_EQ(form.Strings->Guide()->text(), "E2: 3 semitones sharp, tune down");
  EXPECT_EQ(form.Strings->Lit(), std::optional<std::size_t>(0));

  Press(Qt::Key_1);
  EXPECT_FALSE(form.HeldString());
  EXPECT_FALSE(form.Strings->Button(0)->isChecked());

  QTest::mouseClick(form.Strings->Button(5), Qt::LeftButton);
  EXPECT_EQ(form.HeldString(), std::optional<std::size_t>(5));
  ShowTone(EqualHz(64) * std::exp2(-20 / 1200.0), EqualHz(64));
  EXPECT_EQ(form.NoteLabel->text(), "E4");
  EXPECT_EQ(form.Strings->Guide()->text(), "") << "within half a semitone: no guide";
  QTest::mouseClick(form.Strings->Button(5), Qt::LeftButton);
  EXPECT_FALSE(form.HeldString());
  Press(Qt::Key_7);  // guitar has six strings
  EXPECT_FALSE(form.HeldString());

  // Another instrument lets the held string go.
  Press(Qt::Key_2);
  Choose("violin");
  EXPECT_FALSE(form.HeldString());
  EXPECT_EQ(form.Strings->Count(), 4u);
}

TEST_F(StringWindowTest, AScreenReaderHearsTheString) {
  Choose("guitar-half-step-down");
  const double c_sharp = EqualHz(49);
  const int cents = ShowTone(c_sharp * std::exp2(-4 / 1200.0), c_sharp);
  EXPECT_EQ(form.NoteLabel->text(), QString::fromUtf8("C\u266F3"));
  EXPECT_EQ(SpokenNote(), QStringLiteral("String C sharp 3, %1 cents flat").arg(-cents));
  EXPECT_EQ(form.Strings->Button(2)->accessibleName(), "String C sharp 3");
  // The focused readout's phrase.
  SpeechPace pace;
  pace.Recording(true, 0);
  BlockAnalysis steady;
  steady.Stable = true;
  steady.Frequency = 110;
  EXPECT_EQ(pace.Block(steady, QStringLiteral("string A 2"), -3, 5.0), "string A 2, 3 cents flat");
  EXPECT_EQ(StringWords("Bb1"), "B flat 1");
  EXPECT_EQ(StringWords("146.8"), "146.8 hertz");
}

TEST_F(StringWindowTest, TheChoiceIsKeptAcrossARestart) {
  form.UseSettings(LoadSettings(), LoadSettings());
  form.SetSettingsSaver(SaveSettings);
  MenuEntry("bass-5")->trigger();
  std::vector<std::string> fallbacks;
  EXPECT_EQ(LoadSettings(&fallbacks).Strings, FindInstrument("bass-5"));
  EXPECT_EQ(fallbacks, std::vector<std::string>{});

  // A file of its own, chosen in the window; a broken one is refused with its line.
  const QString good = config_.filePath("nyckelharpa.txt");
  const QString bad = config_.filePath("broken.txt");
  for (const auto& [path, text] : {std::pair{good, "C3\nG3\nC4\nA4\n"}, std::pair{bad, "C3\nX3\n"}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  for (const QString& path : {bad, good}) {
    MenuEntry("From file")->trigger();
    auto* dialog = form.findChildren<QFileDialog*>().last();
    ASSERT_NE(dialog, nullptr);
    emit dialog->fileSelected(path);
    dialog->close();
  }
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("broken.txt:2: 'X3' is not a note"), std::string::npos)
      << boxes.boxes()[0].text;
  ASSERT_TRUE(form.Settings().Strings);
  EXPECT_EQ(StringsText(*form.Settings().Strings), "C3 G3 C4 A4");
  EXPECT_TRUE(MenuEntry("From file (")->isChecked());
  EXPECT_EQ(LoadSettings(&fallbacks).Strings, form.Settings().Strings);

  QFile::remove(good);
  const AppSettings loaded = LoadSettings(&fallbacks);
  EXPECT_FALSE(loaded.Strings) << "a file gone: Chromatic";
  ASSERT_EQ(fallbacks.size(), 1u);
  EXPECT_NE(fallbacks[0].find("nyckelharpa.txt: cannot be opened"), std::string::npos)
      << fallbacks[0];
}

}  // namespace
