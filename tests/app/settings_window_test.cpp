// The window's settings: the context menu opened by mouse and keyboard, each entry taking effect
// at once, the reference dialog, the line naming what differs from the defaults, longer note
// names fitted to the panel, the settings kept across a restart (in a scratch config folder),
// "Restore defaults" bringing back every pixel, and the tuning options of the command line.
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "app_settings.h"
#include "image.h"
#include "shape.h"
#include "track_bar.h"
#include "wait_until.h"
#include "command_line.h"
#include "reference_dialog.h"
#include "settled_grab.h"
#include "signals.h"
#include "temperaments.h"
#include "wave_sources.h"
#include "window_fixture.h"

namespace {

// Every settings test keeps its settings in a folder of its own, never the user's.
class SettingsWindowTest : public WindowTest {
 protected:
  SettingsWindowTest() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
  }

  QMenu* Menu() { return form.ContextMenu(); }

  // The entry whose caption (without its access-key ampersand) starts with `caption`, or is it
  // when `exact`, in the menu or its submenus.
  static QAction* Find(QMenu* menu, const QString& caption, bool exact = false) {
    for (QAction* action : menu->actions()) {
      const QString text = action->text().remove('&');
      if (exact ? text == caption : text.startsWith(caption)) return action;
      if (action->menu() != nullptr) {
        if (QAction* inner = Find(action->menu(), caption, exact)) return inner;
      }
    }
    return nullptr;
  }
  void Trigger(const QString& caption, bool exact = false) {
    QAction* action = Find(Menu(), caption, exact);
    ASSERT_NE(action, nullptr) << caption.toStdString();
    action->trigger();
  }
  // The reference through its dialog: one click on a preset.
  void ClickReferencePreset(int hertz) {
    Trigger("Reference pitch");
    auto* dialog = form.findChild<ReferenceDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* preset = dialog->findChild<QPushButton*>(QStringLiteral("Preset%1").arg(hertz));
    ASSERT_NE(preset, nullptr) << hertz;
    preset->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void ShowTone(double hz) { Show(testsig::Sine(hz, 10000.0)); }
  QTemporaryDir config_;
};

TEST_F(SettingsWindowTest, ContextMenuOpensByMouseAnywhereAndByKeyboard) {
  ShowActive();
  // Over a group box, a readout, the disabled drop-down, the oscilloscope, a button, the meter.
  const QWidget* kPlaces[] = {form.GroupBox1, form.NoteLabel, form.ComboBox1,
                              form.Image1,    form.Button2,   form.TrackBar1};
  for (const QWidget* place : kPlaces) {
    SCOPED_TRACE(place->objectName().toStdString());
    const QPoint point = place->mapTo(&form, place->rect().center());
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, point);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Menu()->isVisible(); }, 5000));
    Menu()->hide();
  }
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
    SCOPED_TRACE(key.toString().toStdString());
    QTest::keySequence(&form, key);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Menu()->isVisible(); }, 5000));
    Menu()->hide();
  }
  // The keyboard alone: Shift+F10, then the entry's access key.
  QTest::keySequence(&form, QKeySequence(Qt::SHIFT | Qt::Key_F10));
  ASSERT_TRUE(QTest::qWaitFor([this] { return Menu()->isVisible(); }, 5000));
  QTest::keyClick(Menu(), Qt::Key_F);
  EXPECT_EQ(form.Settings().Tuning.Names, Accidentals::Flats);
  EXPECT_FALSE(Menu()->isVisible());
}

TEST_F(SettingsWindowTest, EachEntryTakesEffectAtOnceAndTheLineSaysWhatDiffers) {
  ShowActive();
  EXPECT_FALSE(form.SettingsLabel->isVisible()) << "nothing to say with the defaults";
  struct Step {
    std::function<void()> act;
    const char* note;      // the panel for a 466.2 Hz tone (A#4, B-flat 4)
    const char* words;     // the note as a screen reader is told it
    const char* summary;
  };
  const Step kSteps[] = {
      {[this] { ClickReferencePreset(442); }, "A#", "A sharp", "A4 = 442 Hz"},
      {[this] { Trigger("Show octave numbers"); }, "A#4", "A sharp 4", "A4 = 442 Hz · octaves"},
      {[this] { Trigger("Name notes with flats"); }, "B\u266D4", "B flat 4",
       "A4 = 442 Hz · flats · octaves"},
      {[this] { Trigger("B\u266D instrument"); }, "C5", "C 5",
       "A4 = 442 Hz · B\u266D · flats · octaves"},
      {[this] { Trigger("Quarter-comma meantone"); }, "C5", "C 5",
       "A4 = 442 Hz · B\u266D · meantone · flats · octaves"},
      {[this] { Trigger("Assisted reading"); }, "C5", "C 5",
       "A4 = 442 Hz · B\u266D · meantone · flats · octaves · assisted"},
      {[this] { Trigger("Concert pitch"); }, "B\u266D4", "B flat 4",
       "A4 = 442 Hz · meantone · flats · octaves · assisted"},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.summary);
    step.act();
    ShowTone(466.2);
    EXPECT_EQ(form.NoteLabel->text(), QString::fromUtf8(step.note));
    const QString said =
        QAccessible::queryAccessibleInterface(form.NoteLabel)->text(QAccessible::Name);
    EXPECT_TRUE(said.startsWith(QStringLiteral("Note %1, ").arg(step.words)))
        << said.toStdString();
    EXPECT_TRUE(form.SettingsLabel->isVisible());
    EXPECT_EQ(form.SettingsLabel->toolTip(), QString::fromUtf8(step.summary));
  }
  EXPECT_TRUE(form.AssistedReading());
  // The menu shows what is in use.
  EXPECT_TRUE(Find(Menu(), "Show octave numbers")->isChecked());
  EXPECT_TRUE(Find(Menu(), "Quarter-comma meantone")->isChecked());
  EXPECT_FALSE(Find(Menu(), "Equal")->isChecked());
  EXPECT_EQ(Find(Menu(), "Reference pitch")->text().remove('&'),
            "Reference pitch (A4 = 442 Hz)...");
}

TEST_F(SettingsWindowTest, ReferenceDialogTakesAnyTenthFromTheSpinBox) {
  Trigger("Reference pitch");
  auto* dialog = form.findChild<ReferenceDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->SpinBox()->minimum(), 400.0);
  EXPECT_EQ(dialog->SpinBox()->maximum(), 480.0);
  for (const int hertz : {415, 432, 440, 442, 443}) {
    EXPECT_NE(dialog->findChild<QPushButton*>(QStringLiteral("Preset%1").arg(hertz)), nullptr);
  }
  dialog->SpinBox()->setValue(441.3);
  dialog->accept();
  EXPECT_EQ(form.Settings().Tuning.ReferenceTenths, 4413);
  Trigger("Reference pitch");
  dialog = form.findChildren<ReferenceDialog*>().last();
  dialog->SpinBox()->setValue(415.0);
  dialog->reject();
  EXPECT_EQ(form.Settings().Tuning.ReferenceTenths, 4413) << "cancelled";
}

// Every name in every octave fits the note panel, legibly and clear of the cents.
TEST_F(SettingsWindowTest, LongerNamesFitTheNotePanel) {
  ShowActive();
  Trigger("Show octave numbers");
  const QRect panel = form.Shape2->geometry();
  for (const char* caption : {"Name notes with flats", "Name notes with flats"}) {
    Trigger(caption);  // flats, then sharps again
    for (double hz = 16.5; hz < 20000; hz *= std::exp2(1 / 12.0)) {
      ShowTone(hz);
      const QString text = form.NoteLabel->text();
      SCOPED_TRACE(text.toStdString());
      if (hz > 60) {
        ASSERT_FALSE(text.isEmpty()) << hz << " Hz reads steady";
      }
      const QRect box = form.NoteLabel->geometry();
      EXPECT_LE(form.NoteLabel->fontMetrics().horizontalAdvance(text), box.width());
      EXPECT_TRUE(panel.contains(box));
      EXPECT_LT(box.right(), form.CentLabel->geometry().left());
      EXPECT_GE(form.NoteLabel->font().pixelSize(), 30) << "legible";
    }
  }
}

TEST_F(SettingsWindowTest, SettingsAreKeptAcrossARestart) {
  form.UseSettings(LoadSettings(), LoadSettings());
  form.SetSettingsSaver(SaveSettings);
  ClickReferencePreset(443);
  Trigger("Show octave numbers");
  Trigger("Name notes with flats");
  Trigger("F instrument");
  Trigger("Vallotti");
  Trigger("D", true);  // the tonic
  Trigger("Assisted reading");
  form.ChangeSettings([](AppSettings& s) { s.Input = "alsa_input.usb-mic"; });  // as Input does
  const AppSettings chosen = form.Settings();
  EXPECT_EQ(chosen.Tuning.ReferenceTenths, 4430);
  EXPECT_EQ(chosen.Tuning.Tonic, 2);

  std::vector<std::string> fallbacks;
  EXPECT_EQ(LoadSettings(&fallbacks), chosen) << "a new run reads what was kept";
  EXPECT_EQ(fallbacks, std::vector<std::string>{});
  EXPECT_TRUE(SettingsFilePath().startsWith(config_.path()));

  // Options for one run are not kept; a change made in that run is, without them.
  TForm1 second;
  AppSettings in_use = LoadSettings();
  in_use.Tuning.ReferenceTenths = 4150;
  second.UseSettings(LoadSettings(), in_use);
  second.SetSettingsSaver(SaveSettings);
  QAction* octave = Find(second.ContextMenu(), "Show octave numbers");
  octave->trigger();
  const AppSettings kept = LoadSettings();
  EXPECT_EQ(kept.Tuning.ReferenceTenths, 4430);
  EXPECT_FALSE(kept.Tuning.ShowOctave);
  EXPECT_EQ(second.Settings().Tuning.ReferenceTenths, 4150);
  EXPECT_EQ(waveInSelectedSource(), "alsa_input.usb-mic") << "the next Start records from it";
  second.RestoreDefaults();
  EXPECT_EQ(waveInSelectedSource(), "") << "the default input again";
}

// Every temperament of the menu is kept under its own name, and a new run reads it back.
TEST_F(SettingsWindowTest, EveryTemperamentIsKeptAsItself) {
  form.UseSettings(LoadSettings(), LoadSettings());
  form.SetSettingsSaver(SaveSettings);
  for (const TemperamentFacts& row : TemperamentTable()) {
    if (row.Item == Temperament::Scala) continue;  // kept with its file: ScalaFileFromTheMenu
    const QString caption =
        QString::fromUtf8(row.Caption.data(), static_cast<qsizetype>(row.Caption.size()));
    SCOPED_TRACE(caption.toStdString());
    Trigger(QString(caption).remove('&'), true);
    EXPECT_EQ(LoadSettings().Tuning.Temper, row.Item);
    EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope, "sonimet", "sonimet")
                  .value("tuning/temperament")
                  .toString()
                  .toStdString(),
              row.Key);
  }
}

// A settings file edited by hand: each value that cannot be read falls back to its default and
// is named once, in one box when the window starts; what can be read is kept; "Restore
// defaults" then leaves a file that reads cleanly.
TEST_F(SettingsWindowTest, UnreadableKeptValuesFallBackAndAreEachNamedOnce) {
  const QString tiny = config_.filePath("tiny.scl");
  {
    QFile file(tiny);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a period of a tenth of a cent\n1\n0.1\n");
  }
  using Values = std::vector<std::pair<const char*, QString>>;
  struct Case {
    const char* what;
    Values values;
    std::vector<std::string> named;  // each line's start, in order
  };
  const Case kCases[] = {
      {"every value unreadable, the scale refused",
       {{"tuning/reference", "512"},
        {"tuning/octave", "maybe"},
        {"tuning/flats", "2"},
        {"tuning/transposition", "H"},
        {"tuning/tonic", "H"},
        {"tuning/temperament", "scala"},
        {"tuning/scala", tiny},
        {"reading/assisted", "yes"}},
       {"tuning/reference: '512' is not 400 to 480 Hz in steps of 0.1; 440 is used",
        "tuning/octave: 'maybe' is not true or false; false is used",
        "tuning/flats: '2' is not true or false; false is used",
        "tuning/transposition: 'H' is not C, Bb, Eb or F; C is used",
        "tuning/tonic: 'H' is not a note, C, C#, Db ... B; C is used",
        "tuning/scala: " + tiny.toStdString() +
            ":3: the period (the last pitch) '0.1' must lie between 10 and 10000 cents; equal "
            "temperament is used",
        "reading/assisted: 'yes' is not true or false; false is used"}},
      {"an unknown temperament, a scale file gone, switches as 1 and 0",
       {{"tuning/temperament", "foo"}, {"tuning/octave", "1"}, {"tuning/flats", "0"}},
       {"tuning/temperament: 'foo' is not equal, pythagorean, meantone, werckmeister3, "
        "kirnberger3, vallotti, just or scala; equal is used"}},
      {"a scale file gone",
       {{"tuning/temperament", "scala"}, {"tuning/scala", config_.filePath("gone.scl")}},
       {"tuning/scala: " + config_.filePath("gone.scl").toStdString() +
        ": cannot be opened; equal temperament is used"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    {
      QSettings store(QSettings::IniFormat, QSettings::UserScope, "sonimet", "sonimet");
      store.clear();
      for (const auto& [key, value] : c.values) store.setValue(key, value);
    }
    std::vector<std::string> fallbacks;
    const AppSettings loaded = LoadSettings(&fallbacks);
    EXPECT_EQ(fallbacks, c.named);
    EXPECT_EQ(loaded.Tuning.Temper, Temperament::Equal);
    EXPECT_EQ(loaded.Tuning.ReferenceTenths, 4400);
    EXPECT_FALSE(loaded.Assisted);
    EXPECT_EQ(loaded.Tuning.Names, Accidentals::Sharps);

    TForm1 window;
    window.UseSettings(loaded, loaded);
    window.SetSettingsSaver(SaveSettings);
    const std::size_t before = boxes.boxes().size();
    window.TellSettingsFallbacks(fallbacks);
    ASSERT_EQ(boxes.boxes().size(), before + 1) << "one box for them all";
    const ShownBox& box = boxes.boxes().back();
    EXPECT_EQ(box.owner, &window);
    EXPECT_EQ(box.flags, MB_OK | MB_ICONWARNING);
    for (const std::string& line : c.named) {
      const std::size_t at = box.text.find(line);
      EXPECT_NE(at, std::string::npos) << box.text;
      EXPECT_EQ(box.text.find(line, at + 1), std::string::npos) << "named once: " << line;
    }
    EXPECT_NE(box.text.find(SettingsFilePath().toStdString()), std::string::npos) << box.text;

    QAction* restore = Find(window.ContextMenu(), "Restore defaults");
    ASSERT_NE(restore, nullptr);
    restore->trigger();
    EXPECT_EQ(window.Settings(), AppSettings{});
    std::vector<std::string> after;
    EXPECT_EQ(LoadSettings(&after), AppSettings{});
    EXPECT_EQ(after, std::vector<std::string>{}) << "the file reads cleanly again";
  }
  // The readable switches are read: 1 and 0 as well as true and false.
  {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, "sonimet", "sonimet");
    store.clear();
    store.setValue("tuning/octave", "1");
    store.setValue("tuning/flats", "true");
    store.setValue("reading/assisted", "0");
  }
  std::vector<std::string> fallbacks;
  const AppSettings read = LoadSettings(&fallbacks);
  EXPECT_TRUE(read.Tuning.ShowOctave);
  EXPECT_EQ(read.Tuning.Names, Accidentals::Flats);
  EXPECT_FALSE(read.Assisted);
  EXPECT_EQ(fallbacks, std::vector<std::string>{});
  TForm1 window;
  window.TellSettingsFallbacks(fallbacks);
  const std::size_t shown = boxes.boxes().size();
  window.TellSettingsFallbacks({});
  EXPECT_EQ(boxes.boxes().size(), shown) << "no box when all was read";
}

// The program itself says each fallback on standard error as it starts, with a scale that would
// otherwise hang every start, and comes up with its window.
TEST_F(SettingsWindowTest, TheProgramNamesEachFallbackOnStandardError) {
  const QString tiny = config_.filePath("tiny.scl");
  {
    QFile file(tiny);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("degenerate\n1\n1.0e-300\n");
  }
  {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, "sonimet", "sonimet");
    store.clear();
    store.setValue("tuning/temperament", "scala");
    store.setValue("tuning/scala", tiny);
    store.setValue("tuning/octave", "maybe");
  }
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_CONFIG_HOME", config_.path());
  environment.insert("PULSE_SERVER", "unix:/nonexistent");  // no sound is needed to start
  process.setProcessEnvironment(environment);
  process.start(SONIMET_PATH, {});
  ASSERT_TRUE(process.waitForStarted(10000));
  const std::string expected =
      "sonimet: settings: tuning/octave: 'maybe' is not true or false; false is used\n"
      "sonimet: settings: tuning/scala: " + tiny.toStdString() +
      ":3: the period (the last pitch) '1.0e-300' must lie between 10 and 10000 cents; equal "
      "temperament is used\n";
  std::string err;
  const bool said = WaitUntil(
      [&] {
        process.waitForReadyRead(100);
        err += process.readAllStandardError().toStdString();
        return err.find(expected) != std::string::npos;
      },
      std::chrono::seconds(30));
  process.kill();
  process.waitForFinished(10000);
  EXPECT_TRUE(said) << "each fallback once, in order: " << err;
  EXPECT_EQ(err.find("sonimet: settings: ", err.find(expected) + expected.size()),
            std::string::npos)
      << "nothing else fell back: " << err;
}

// The window as designed, with a reading, against the same after a tour of every setting and
// "Restore defaults": not one pixel apart.
TEST_F(SettingsWindowTest, RestoreDefaultsBringsBackEveryPixel) {
  ShowActive();
  ShowTone(466.2);
  const QImage designed = SettledGrab(form);
  EXPECT_FALSE(form.SettingsLabel->isVisible());

  ClickReferencePreset(415);
  for (const char* caption : {"Show octave numbers", "Name notes with flats", "E\u266D instrument",
                              "Kirnberger III", "Assisted reading"}) {
    Trigger(QString::fromUtf8(caption));
  }
  ShowTone(466.2);
  EXPECT_NE(form.grab().toImage(), designed);
  Trigger("Restore defaults");
  EXPECT_EQ(form.Settings(), AppSettings{});
  ShowTone(466.2);
  ShowActive();  // the dialog took the focus for a while: the same active window, to compare
  EXPECT_EQ(SettledGrab(form), designed);
}

// A Scala file chosen in the window; a broken one is refused with its line, and nothing changes.
TEST_F(SettingsWindowTest, ScalaFileFromTheMenu) {
  const QString good = config_.filePath("pentatonic.scl");
  const QString bad = config_.filePath("broken.scl");
  {
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("! pentatonic\nfive equal steps\n5\n240.0\n480.0\n720.0\n960.0\n2/1\n");
  }
  {
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("broken\n5\n240.0\n");
  }
  for (const QString& path : {bad, good}) {
    Trigger("Scala file");
    auto* dialog = form.findChildren<QFileDialog*>().last();
    ASSERT_NE(dialog, nullptr);
    emit dialog->fileSelected(path);
    dialog->close();
  }
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("broken.scl:3: the file ends after 1 of its 5 pitches"),
            std::string::npos)
      << boxes.boxes()[0].text;
  EXPECT_EQ(form.Settings().Tuning.Temper, Temperament::Scala);
  ShowTone(440.0 * std::exp2(-9 / 12.0) * std::exp2(480 / 1200.0));  // degree 3 above C4
  EXPECT_EQ(form.NoteLabel->text(), "3");
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(form.NoteLabel)
                  ->text(QAccessible::Name)
                  .startsWith("Note degree 3, "));
  EXPECT_TRUE(Find(Menu(), "Scala file (")->isChecked());
}

TEST(SettingsCommandLine, TuningOptionsForOneRun) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  const Case kCases[] = {
      {{"--reference", "442", "--octave", "--flats"}, ""},
      {{"--reference=415.3", "--transpose", "Eb", "--temperament", "meantone", "--tonic", "D"}, ""},
      {{"--reference", "481"},
       "--reference '481': give A4 in Hz, 400 to 480, in steps of 0.1"},
      {{"--transpose"}, "option '--transpose' needs a value"},
      {{"--flats=1"}, "option '--flats' takes no value"},
      {{"--temperament", "equalish"},
       "--temperament 'equalish': give equal, pythagorean, meantone, werckmeister3, "
       "kirnberger3, vallotti, just or a Scala file (.scl)"},
  };
  for (const Case& c : kCases) {
    std::vector<const char*> args = {"sonimet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandLine line = ParseCommandLine(static_cast<int>(args.size()), args.data());
    EXPECT_EQ(line.Error, c.error);
  }
  // Over the kept settings, only what is given.
  std::vector<const char*> args = {"sonimet", "--reference", "442", "--octave"};
  const CommandLine line = ParseCommandLine(static_cast<int>(args.size()), args.data());
  TuningSettings kept;
  kept.Temper = Temperament::Vallotti;
  const TuningSettings in_use = WithTuningOptions(kept, line);
  EXPECT_EQ(in_use.ReferenceTenths, 4420);
  EXPECT_TRUE(in_use.ShowOctave);
  EXPECT_EQ(in_use.Temper, Temperament::Vallotti);
}

}  // namespace
