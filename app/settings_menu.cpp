#include "settings_menu.h"

#include <QActionGroup>
#include <QFileDialog>

#include "main_window.h"
#include "message_box.h"
#include "instrument_file.h"
#include "reference_dialog.h"
#include "scala_file.h"
#include "settings_text.h"

namespace {

constexpr Temperament kBuiltIn[] = {Temperament::Equal,         Temperament::Pythagorean,
                                    Temperament::Meantone,      Temperament::Werckmeister3,
                                    Temperament::Kirnberger3,   Temperament::Vallotti,
                                    Temperament::Just};
constexpr Transposition kTranspositions[] = {Transposition::Concert, Transposition::Bb,
                                             Transposition::Eb, Transposition::F};

}  // namespace

SettingsMenu::SettingsMenu(TForm1& form) : QMenu(&form), form_(form) {
  setObjectName("SettingsMenu");

  reference_ = addAction(QString());
  connect(reference_, &QAction::triggered, this, [this] {
    auto* dialog = new ReferenceDialog(&form_, form_.Settings().Tuning.ReferenceTenths);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, &form_, [this, dialog] {
      const int tenths = dialog->Tenths();
      form_.ChangeSettings([tenths](AppSettings& s) { s.Tuning.ReferenceTenths = tenths; });
    });
    dialog->open();
  });
  octave_ = Check(this, QStringLiteral("Show &octave numbers"),
                  [](AppSettings& s, bool on) { s.Tuning.ShowOctave = on; });
  flats_ = Check(this, QStringLiteral("Name notes with &flats"), [](AppSettings& s, bool on) {
    s.Tuning.Names = on ? Accidentals::Flats : Accidentals::Sharps;
  });

  QMenu* transposition = addMenu(QStringLiteral("&Transposition"));
  auto* transposition_group = new QActionGroup(this);
  for (const Transposition value : kTranspositions) {
    transpositions_.push_back(
        Choice(transposition, transposition_group, TranspositionCaption(value),
               [value](AppSettings& s) { s.Tuning.Transpose = value; }));
  }

  QMenu* temperament = addMenu(QStringLiteral("Te&mperament"));
  auto* temperament_group = new QActionGroup(this);
  for (const Temperament value : kBuiltIn) {
    temperaments_.push_back(Choice(temperament, temperament_group, TemperamentCaption(value),
                                   [value](AppSettings& s) {
                                     s.Tuning.Temper = value;
                                     s.Tuning.ScalaScale = {};
                                   }));
  }
  temperament->addSeparator();
  scala_ = temperament->addAction(TemperamentCaption(Temperament::Scala));
  scala_->setCheckable(true);
  temperament_group->addAction(scala_);
  connect(scala_, &QAction::triggered, this, [this] { ChooseScalaFile(); });

  tonic_menu_ = addMenu(QStringLiteral("To&nic"));
  auto* tonic_group = new QActionGroup(this);
  for (int note = 0; note < 12; ++note) {
    tonics_.push_back(Choice(tonic_menu_, tonic_group, QString(),
                             [note](AppSettings& s) { s.Tuning.Tonic = note; }));
  }

  // Chromatic is the tuner as designed; an instrument shows its strings under the readouts.
  QMenu* instrument = addMenu(QStringLiteral("&Instrument"));
  instrument->setObjectName("InstrumentMenu");
  auto* instrument_group = new QActionGroup(this);
  instruments_.push_back(Choice(instrument, instrument_group, QStringLiteral("&Chromatic"),
                                [](AppSettings& s) { s.Strings.reset(); }));
  instrument->addSeparator();
  for (const Instrument& built_in : BuiltInInstruments()) {
    instruments_.push_back(Choice(
        instrument, instrument_group,
        QStringLiteral("%1  (%2)").arg(QString::fromStdString(built_in.Name),
                                       QString::fromStdString(StringsText(built_in))),
        [name = built_in.Name](AppSettings& s) { s.Strings = FindInstrument(name); }));
  }
  instrument->addSeparator();
  instrument_file_ = instrument->addAction(QStringLiteral("From &file…"));
  instrument_file_->setCheckable(true);
  instrument_group->addAction(instrument_file_);
  connect(instrument_file_, &QAction::triggered, this, [this] { ChooseInstrumentFile(); });

  addSeparator();
  assisted_ = Check(this, QStringLiteral("&Assisted reading"),
                    [](AppSettings& s, bool on) { s.Assisted = on; });
  addSeparator();
  views_end_ = addSeparator();
  QAction* restore = addAction(QStringLiteral("Restore &defaults"));
  restore->setObjectName("RestoreDefaults");
  connect(restore, &QAction::triggered, &form_, [this] { form_.RestoreDefaults(); });

  connect(this, &QMenu::aboutToShow, this, [this] { Show(form_.Settings()); });
  Show(form_.Settings());
}

QAction* SettingsMenu::Check(QMenu* menu, const QString& text,
                             const std::function<void(AppSettings&, bool)>& set) {
  QAction* action = menu->addAction(text);
  action->setCheckable(true);
  connect(action, &QAction::triggered, &form_, [this, set](bool on) {
    form_.ChangeSettings([&set, on](AppSettings& s) { set(s, on); });
  });
  return action;
}

QAction* SettingsMenu::Choice(QMenu* menu, QActionGroup* group, const QString& text,
                              const std::function<void(AppSettings&)>& set) {
  QAction* action = menu->addAction(text);
  action->setCheckable(true);
  group->addAction(action);
  connect(action, &QAction::triggered, &form_, [this, set] { form_.ChangeSettings(set); });
  return action;
}

void SettingsMenu::Show(const AppSettings& settings) {
  const TuningSettings& tuning = settings.Tuning;
  reference_->setText(QStringLiteral("&Reference pitch (A4 = %1 Hz)...")
                          .arg(QString::fromStdString(ReferenceText(tuning.ReferenceTenths))));
  octave_->setChecked(tuning.ShowOctave);
  flats_->setChecked(tuning.Names == Accidentals::Flats);
  assisted_->setChecked(settings.Assisted);
  for (std::size_t i = 0; i < transpositions_.size(); ++i) {
    transpositions_[i]->setChecked(kTranspositions[i] == tuning.Transpose);
  }
  for (std::size_t i = 0; i < temperaments_.size(); ++i) {
    temperaments_[i]->setChecked(kBuiltIn[i] == tuning.Temper);
  }
  scala_->setChecked(tuning.Temper == Temperament::Scala);
  scala_->setText(tuning.Temper == Temperament::Scala
                      ? QStringLiteral("&Scala file (%1)...")
                            .arg(QString::fromStdString(tuning.ScalaScale.Name))
                      : TemperamentCaption(Temperament::Scala));
  for (int note = 0; note < 12; ++note) {
    QAction* action = tonics_[static_cast<std::size_t>(note)];
    action->setText(NoteCaption(note, tuning.Names));
    action->setChecked(note == tuning.Tonic);
  }
  const std::vector<Instrument>& built_ins = BuiltInInstruments();
  bool from_file = settings.Strings.has_value();
  instruments_[0]->setChecked(!settings.Strings);
  for (std::size_t i = 0; i < built_ins.size(); ++i) {
    const bool chosen = settings.Strings == built_ins[i];
    instruments_[i + 1]->setChecked(chosen);
    if (chosen) from_file = false;
  }
  instrument_file_->setChecked(from_file);
  instrument_file_->setText(from_file ? QStringLiteral("From &file (%1)…")
                                            .arg(QString::fromStdString(settings.Strings->Name))
                                      : QStringLiteral("From &file…"));
}

QAction* SettingsMenu::AddViewAction(const QString& text, const std::function<void()>& triggered) {
  auto* action = new QAction(text, this);
  insertAction(views_end_, action);
  connect(action, &QAction::triggered, this, triggered);
  return action;
}

void SettingsMenu::ChooseScalaFile() {
  Show(form_.Settings());  // the check stays where it was until a scale is read
  auto* dialog = new QFileDialog(&form_, QStringLiteral("Scala scale file"), QString(),
                                 QStringLiteral("Scala scales (*.scl);;All files (*)"));
  dialog->setObjectName("ScalaFileDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  connect(dialog, &QFileDialog::fileSelected, &form_, [this](const QString& path) {
    const ScalaResult scale = ReadScalaFile(path.toStdString());
    if (!scale.Value) {
      MessageBoxA(nullptr, scale.Error.c_str(), "Scala scale file", MB_OK | MB_ICONWARNING);
      return;
    }
    form_.ChangeSettings([&scale](AppSettings& s) {
      s.Tuning.Temper = Temperament::Scala;
      s.Tuning.ScalaScale = *scale.Value;
    });
  });
  dialog->open();
}

void SettingsMenu::ChooseInstrumentFile() {
  Show(form_.Settings());  // the check stays where it was until a set is read
  auto* dialog = new QFileDialog(&form_, QStringLiteral("File of strings"), QString(),
                                 QStringLiteral("Strings, one a line (*.txt);;All files (*)"));
  dialog->setObjectName("InstrumentFileDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  connect(dialog, &QFileDialog::fileSelected, &form_, [this](const QString& path) {
    const InstrumentResult strings = ReadInstrumentFile(path.toStdString());
    if (!strings.Value) {
      MessageBoxA(nullptr, strings.Error.c_str(), "File of strings", MB_OK | MB_ICONWARNING);
      return;
    }
    form_.ChangeSettings([&strings](AppSettings& s) { s.Strings = strings.Value; });
  });
  dialog->open();
}
