// The window for someone who cannot rely on the mouse, on colour or on a wide screen: Enter on a
// focused button, the focus back where it was after a dialog, an access key on every menu entry,
// the settings line never cut, the state in words when asked for, and the designed pixels with
// none of it asked for.
#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "app_settings.h"
#include "image.h"
#include "reference_dialog.h"
#include "scala_file.h"
#include "settings_text.h"
#include "settled_grab.h"
#include "signals.h"
#include "window_fixture.h"

namespace {

class AccessWindowTest : public WindowTest {
 protected:
  AccessWindowTest() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
  }
  static QAction* Find(QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions()) {
      if (action->text().remove('&').startsWith(caption)) return action;
      if (action->menu() != nullptr) {
        if (QAction* inner = Find(action->menu(), caption)) return inner;
      }
    }
    return nullptr;
  }
  void Trigger(const QString& caption) {
    QAction* action = Find(form.ContextMenu(), caption);
    ASSERT_NE(action, nullptr) << caption.toStdString();
    action->trigger();
  }
  QTemporaryDir config_;
};

TEST_F(AccessWindowTest, EnterPressesTheFocusedButton) {
  ShowActive();
  for (QPushButton* button : {form.Button1, form.StopButton, form.Button2}) {
    SCOPED_TRACE(button->objectName().toStdString());
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      int clicks = 0;
      const auto connection = QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
      button->setFocus();
      QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      EXPECT_TRUE(QTest::qWaitFor([&clicks] { return clicks == 1; }, 5000)) << "key " << key;
      QObject::disconnect(connection);
    }
  }
  form.StopButtonClick();
}

// However a dialog from the menu ends, the key focus is back on the control it left.
TEST_F(AccessWindowTest, FocusComesBackAfterEveryDialog) {
  ShowActive();
  form.Button2->setFocus();
  const std::vector<std::pair<const char*, std::function<void()>>> kDialogs = {
      {"reference, accepted",
       [this] {
         Trigger("Reference pitch");
         form.findChild<ReferenceDialog*>()->accept();
       }},
      {"reference, cancelled",
       [this] {
         Trigger("Reference pitch");
         form.findChild<ReferenceDialog*>()->reject();
       }},
      {"Scala file, chosen (and refused)",
       [this] {
         Trigger("Scala file");
         auto* dialog = form.findChildren<QFileDialog*>().last();
         emit dialog->fileSelected(config_.filePath("none.scl"));
         static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
       }},
      {"Scala file, cancelled",
       [this] {
         Trigger("Scala file");
         static_cast<QDialog*>(form.findChildren<QFileDialog*>().last())->reject();
       }},
  };
  for (const auto& [name, dialog] : kDialogs) {
    SCOPED_TRACE(name);
    dialog();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QTest::qWaitFor([this] { return form.Button2->hasFocus(); }, 5000))
        << "focus on " << (QApplication::focusWidget() != nullptr
                               ? QApplication::focusWidget()->objectName().toStdString()
                               : std::string("nothing"));
  }
}

void EveryEntryHasAnAccessKey(QMenu* menu, const std::string& path) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    const QString text = action->text();
    const qsizetype amp = text.indexOf('&');
    EXPECT_TRUE(amp >= 0 && amp + 1 < text.size() && text[amp + 1] != '&')
        << path << " \"" << text.toStdString() << "\" has no access key";
    if (action->menu() != nullptr) {
      EveryEntryHasAnAccessKey(action->menu(), path + " > " + text.toStdString());
    }
  }
}

TEST_F(AccessWindowTest, EveryMenuEntryHasAnAccessKeyAndTogglesAreCheckable) {
  EveryEntryHasAnAccessKey(form.ContextMenu(), "menu");
  for (const char* toggle : {"Show octave numbers", "Name notes with flats", "Assisted reading",
                             "Show states in words"}) {
    SCOPED_TRACE(toggle);
    QAction* action = Find(form.ContextMenu(), toggle);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isCheckable());
    EXPECT_FALSE(action->isChecked());
    // A screen reader hears an unchecked toggle as one that can be checked.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(action);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::CheckBox);
    EXPECT_TRUE(face->state().checkable);
    EXPECT_FALSE(face->state().checked);
    EXPECT_EQ(face->text(QAccessible::Name).toStdString(), toggle);
    action->setChecked(true);
    EXPECT_TRUE(face->state().checked);
    action->setChecked(false);
  }
  // The temperaments are one of many, and the menu offers the same objects.
  QAction* equal = Find(form.ContextMenu(), "Equal");
  ASSERT_NE(equal, nullptr);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(equal);
  EXPECT_EQ(face->role(), QAccessible::RadioButton);
  EXPECT_TRUE(face->state().checked);
  QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(form.ContextMenu());
  bool found = false;
  for (int i = 0; i < menu->childCount(); ++i) {
    found = found || menu->child(i) == QAccessible::queryAccessibleInterface(
                                           Find(form.ContextMenu(), "Assisted reading"));
  }
  EXPECT_TRUE(found) << "the menu's entry is another object";
}

// The settings line within its width at every setting, cut within no word, with the whole text in
// its tooltip and its description. Run at the scale factors of the small-screen runs too.
TEST_F(AccessWindowTest, SettingsLineIsNeverCut) {
  const QString scale_file = config_.filePath("a scale with a rather long name indeed.scl");
  {
    QFile file(scale_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("! long\nfive equal steps\n5\n240.0\n480.0\n720.0\n960.0\n2/1\n");
  }
  const ScalaResult scale = ReadScalaFile(scale_file.toStdString());
  ASSERT_TRUE(scale.Value.has_value()) << scale.Error;
  AppSettings everything;
  everything.Tuning.ReferenceTenths = 4153;
  everything.Tuning.Transpose = Transposition::Eb;
  everything.Tuning.Temper = Temperament::Werckmeister3;
  everything.Tuning.Tonic = 1;
  everything.Tuning.Names = Accidentals::Flats;
  everything.Tuning.ShowOctave = true;
  everything.Assisted = true;
  AppSettings scala = everything;
  scala.Tuning.Temper = Temperament::Scala;
  scala.Tuning.ScalaScale = *scale.Value;
  AppSettings without_assist = scala;
  without_assist.Assisted = false;
  AppSettings just_assisted;
  just_assisted.Assisted = true;

  ShowActive();
  for (const AppSettings& settings : {just_assisted, everything, scala, without_assist}) {
    const QString whole = SettingsSummary(settings);
    SCOPED_TRACE(whole.toStdString());
    form.UseSettings(settings, settings);
    QLabel* line = form.SettingsLabel;
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width())
        << line->text().toStdString();
    EXPECT_FALSE(line->text().contains(QChar(0x2026))) << "cut: " << line->text().toStdString();
    EXPECT_EQ(line->toolTip(), whole);
    EXPECT_EQ(line->accessibleDescription(), whole);
    EXPECT_EQ(line->text().endsWith("assisted"), settings.Assisted) << line->text().toStdString();
    // Every word shown is one of the whole line's or its short form, or the count left out.
    for (const QString& word : line->text().split(' ', Qt::SkipEmptyParts)) {
      EXPECT_TRUE(whole.contains(word) || word.startsWith('+') || word.endsWith('.') ||
                  scala.Tuning.ScalaScale.Name.find(word.toStdString()) != std::string::npos)
          << word.toStdString();
    }
  }
  EXPECT_EQ(FittedSettingsSummary(just_assisted, form.SettingsLabel->fontMetrics(), 221),
            "assisted");
}

TEST_F(AccessWindowTest, StatesInWordsWhenAskedFor) {
  ShowActive();
  const SampleBlock loud = testsig::Sine(440.0, 30000.0);
  const SampleBlock steady = testsig::Sine(440.0, 5000.0);
  const SampleBlock silence{};
  struct Step {
    const SampleBlock* block;
    const char* word;  // "" for none shown
  };
  const Step kSteps[] = {{&steady, ""}, {&silence, "unsteady"}, {&loud, "too loud"},
                         {&steady, ""}};
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked for" : "not asked for");
    AppSettings settings;
    settings.StatesInWords = asked;
    form.UseSettings(settings, settings);
    for (const Step& step : kSteps) {
      Show(*step.block);
      const QString word = asked ? step.word : "";
      EXPECT_EQ(form.StateLabel->isVisible(), !word.isEmpty()) << step.word;
      if (!word.isEmpty()) {
        EXPECT_EQ(form.StateLabel->text(), word);
      }
    }
  }
  // Turned on while a state holds, it shows at once.
  Show(silence);
  AppSettings settings;
  settings.StatesInWords = true;
  form.UseSettings(settings, settings);
  EXPECT_TRUE(form.StateLabel->isVisible());
  EXPECT_EQ(form.StateLabel->text(), "unsteady");
}

// With nothing asked for, the window is as designed: the same pixels as a fresh window, through
// every state, after the words and the other additions have been turned on and off again.
TEST_F(AccessWindowTest, DefaultPixelsAreTheDesignedOnes) {
  TForm1 fresh;
  fresh.show();
  ShowActive();
  const SampleBlock loud = testsig::Sine(440.0, 30000.0);
  const SampleBlock silence{};
  for (const SampleBlock* block : {&loud, &silence}) {
    AppSettings on;
    on.StatesInWords = true;
    on.Palette = WindowPalette::HighContrast;
    form.UseSettings(on, on);
    Show(*block);
    form.UseSettings(AppSettings{}, AppSettings{});
    Show(*block);
    fresh.ShowBlock(*block, AnalyseBlock(*block));
    fresh.activateWindow();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    const QImage mine = SettledGrab(form);
    fresh.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh));
    const QImage designed = SettledGrab(fresh);
    EXPECT_EQ(mine, designed);
  }
  EXPECT_FALSE(form.StateLabel->isVisible());
}

}  // namespace

namespace {

// A palette of the user's: the window and the oscilloscope in its colours, the readouts in
// theirs; the designed one brings back white paper and black ink.
TEST_F(AccessWindowTest, PalettesDrawTheOscilloscopeInTheirColours) {
  ShowActive();
  const SampleBlock tone = testsig::Sine(440.0, 5000.0);
  for (const WindowPalette palette : {WindowPalette::Dark, WindowPalette::HighContrast}) {
    SCOPED_TRACE(static_cast<int>(palette));
    AppSettings settings;
    settings.Palette = palette;
    form.UseSettings(settings, settings);
    const QColor paper = form.palette().color(QPalette::Base);
    const QColor ink = form.palette().color(QPalette::Text);
    EXPECT_NE(paper, QColor(Qt::white));
    EXPECT_EQ(QColor(form.Image1->Bitmap().pixel(176, 0)), paper);
    EXPECT_EQ(QColor(form.Image1->Bitmap().pixel(176, 40)), ink) << "the upper guide";
    Show(tone);
    EXPECT_EQ(QColor(form.Image1->Bitmap().pixel(0, 72)), ink) << "the trace's first point";
    EXPECT_EQ(QColor(form.Image1->Bitmap().pixel(176, 0)), paper);
    EXPECT_EQ(form.FreqLabel->palette().color(QPalette::Window), QColor(Qt::black));
  }
  form.UseSettings(AppSettings{}, AppSettings{});
  Show(tone);
  EXPECT_EQ(QColor(form.Image1->Bitmap().pixel(176, 0)), QColor(Qt::white));
  EXPECT_EQ(QColor(form.Image1->Bitmap().pixel(176, 40)), QColor(Qt::black));
}

}  // namespace
