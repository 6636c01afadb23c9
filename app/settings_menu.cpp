/*
 * Builds the settings menu in the constructor and keeps it in step with the form's settings, which
 * are held by the form and not here. A setting's entry hands ChangeSettings a small function that
 * edits the AppSettings; Show copies the settings back into checks and captions, at construction
 * and whenever the menu is about to open. Show matches several lists of actions by position, so
 * the order in which the constructor fills them matters. Scales and strings from a file go through
 * a dialog before any setting changes.
 */
#include "settings_menu.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QPointer>
#include <utility>

#include "main_window.h"
#include "menu_item_accessible.h"
#include "message_box.h"
#include "instrument_file.h"
#include "reference_dialog.h"
#include "scala_file.h"
#include "settings_text.h"
#include "temperaments.h"
#include "wave_sources.h"

namespace {

// Show compares transpositions_[i] with kTranspositions[i], so the actions must be made in this
// order, one for each entry.
constexpr Transposition kTranspositions[] = {Transposition::Concert, Transposition::Bb,
                                             Transposition::Eb, Transposition::F};

// A dialog opened from the menu gives the keyboard focus back to where it was in the window
// when it closes, however it closes: a screen reader user is not left on nothing.
void ReturnFocusAfter(QDialog* dialog, TForm1& form) {
  // Taken before the dialog opens and takes the focus. QPointer turns null if that widget is
  // destroyed meanwhile, and the handler then only activates the window.
  const QPointer<QWidget> focus = form.focusWidget();
  QObject::connect(dialog, &QDialog::finished, &form, [&form, focus] {
    form.activateWindow();
    if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
  });
}

}  // namespace

SettingsMenu::SettingsMenu(TForm1& form) : QMenu(&form), form_(form) {
  setObjectName("SettingsMenu");
  ProvideAccessibleMenuToggles();

  // Left without text: the caption carries the current pitch, so Show writes it.
  reference_ = addAction(QString());
  connect(reference_, &QAction::triggered, this, [this] {
    auto* dialog = new ReferenceDialog(&form_, form_.Settings().Tuning.ReferenceTenths);
    // open() returns at once, so the dialog lives on the heap and deletes itself after closing.
    // That deletion is deferred to the event loop, so the accepted handler can still read
    // Tenths().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    ReturnFocusAfter(dialog, form_);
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
  for (const TemperamentFacts& row : TemperamentTable()) {
    // Show pairs temperaments_[i] with TemperamentTable()[i]. Skipping this row keeps the two in
    // step only while Scala is the table's last; a row after it would be compared with the one
    // before.
    if (row.Item == Temperament::Scala) continue;  // below the others, with a file to choose
    const Temperament value = row.Item;
    temperaments_.push_back(Choice(temperament, temperament_group, TemperamentCaption(value),
                                   [value](AppSettings& s) {
                                     s.Tuning.Temper = value;
                                     s.Tuning.ScalaScale = {};
                                   }));
  }
  temperament->addSeparator();
  // Built without Choice, because a click must open the file dialog and leave the settings alone
  // until a scale has been read. It still joins the group, so it excludes the other temperaments.
  scala_ = new QAction(TemperamentCaption(Temperament::Scala), temperament);
  scala_->setCheckable(true);
  temperament_group->addAction(scala_);
  temperament->addAction(scala_);
  connect(scala_, &QAction::triggered, this, [this] { ChooseScalaFile(); });

  tonic_menu_ = addMenu(QStringLiteral("To&nic"));
  auto* tonic_group = new QActionGroup(this);
  // No text yet: the names depend on the choice of sharps or flats, so Show fills them in.
  for (int note = 0; note < 12; ++note) {
    tonics_.push_back(Choice(tonic_menu_, tonic_group, QString(),
                             [note](AppSettings& s) { s.Tuning.Tonic = note; }));
  }

  // Chromatic is the tuner as designed; an instrument shows its strings under the readouts.
  QMenu* instrument = addMenu(QStringLiteral("&Instrument"));
  instrument->setObjectName("InstrumentMenu");
  auto* instrument_group = new QActionGroup(this);
  // Chromatic takes index 0, so built-in i sits at i + 1 in instruments_, which Show relies on.
  instruments_.push_back(Choice(instrument, instrument_group, QStringLiteral("&Chromatic"),
                                [](AppSettings& s) { s.Strings.reset(); }));
  instrument->addSeparator();
  // Each handler keeps its own copy of the name and looks the instrument up when clicked.
  for (const Instrument& built_in : BuiltInInstruments()) {
    instruments_.push_back(Choice(
        instrument, instrument_group,
        QStringLiteral("&%1  (%2)").arg(QString::fromStdString(built_in.Name),
                                        QString::fromStdString(StringsText(built_in))),
        [name = built_in.Name](AppSettings& s) { s.Strings = FindInstrument(name); }));
  }
  instrument->addSeparator();
  instrument_file_ = instrument->addAction(QStringLiteral("From &file…"));
  instrument_file_->setCheckable(true);
  instrument_group->addAction(instrument_file_);
  connect(instrument_file_, &QAction::triggered, this, [this] { ChooseInstrumentFile(); });
  strum_view_ = Check(this, QStringLiteral("&Strum view"),
                      [](AppSettings& s, bool on) { s.StrumView = on; });
  strum_view_->setObjectName("StrumViewToggle");

  addSeparator();
  assisted_ = Check(this, QStringLiteral("&Assisted reading"),
                    [](AppSettings& s, bool on) { s.Assisted = on; });
  states_in_words_ = Check(this, QStringLiteral("Show states in &words"),
                           [](AppSettings& s, bool on) { s.StatesInWords = on; });
  QMenu* colours = addMenu(QStringLiteral("&Colours"));
  auto* colours_group = new QActionGroup(this);
  // Show compares the palette's numeric value with the index in palettes_, so this order must
  // match the enumerators' values, starting at 0.
  for (const auto& [palette, caption] :
       {std::pair{WindowPalette::Designed, "&As designed"}, std::pair{WindowPalette::Dark, "&Dark"},
        std::pair{WindowPalette::HighContrast, "&High contrast"}}) {
    palettes_.push_back(Choice(colours, colours_group, QString::fromUtf8(caption),
                               [palette](AppSettings& s) { s.Palette = palette; }));
  }
  addSeparator();
  // Listed afresh each time it opens, so that sources that came or went since are followed.
  input_menu_ = addMenu(QStringLiteral("&Input"));
  input_menu_->setObjectName("InputMenu");
  connect(input_menu_, &QMenu::aboutToShow, this, [this] { ListInputs(); });
  // AddViewAction inserts before this separator, so view entries added later land between Input
  // and Restore defaults.
  views_end_ = addSeparator();
  QAction* restore = addAction(QStringLiteral("Restore &defaults"));
  restore->setObjectName("RestoreDefaults");
  connect(restore, &QAction::triggered, &form_, [this] { form_.RestoreDefaults(); });

  connect(this, &QMenu::aboutToShow, this, [this] { Show(form_.Settings()); });
  // Also run once now, because the reference and tonic entries have no text until Show has been
  // called.
  Show(form_.Settings());
}

// Makes an on/off entry. It listens to triggered, which Qt sends when an entry is activated but
// not for setChecked, so Show can set the checks without changing the settings in turn.
QAction* SettingsMenu::Check(QMenu* menu, const QString& text,
                             const std::function<void(AppSettings&, bool)>& set) {
  // Checkable before the menu holds it, so that a screen reader's first look finds a toggle.
  auto* action = new QAction(text, menu);
  action->setCheckable(true);
  menu->addAction(action);
  connect(action, &QAction::triggered, &form_, [this, set](bool on) {
    // The function refers to the handler's own copy of set, which relies on ChangeSettings calling
    // it before it returns.
    form_.ChangeSettings([&set, on](AppSettings& s) { set(s, on); });
  });
  return action;
}

QAction* SettingsMenu::Choice(QMenu* menu, QActionGroup* group, const QString& text,
                              const std::function<void(AppSettings&)>& set) {
  auto* action = new QAction(text, menu);
  action->setCheckable(true);
  group->addAction(action);
  menu->addAction(action);
  connect(action, &QAction::triggered, &form_, [this, set] { form_.ChangeSettings(set); });
  return action;
}

// Needs the actions the constructor makes, so it can run only after they all exist.
void SettingsMenu::Show(const AppSettings& settings) {
  const TuningSettings& tuning = settings.Tuning;
  reference_->setText(QStringLiteral("&Reference pitch (A4 = %1 Hz)...")
                          .arg(QString::fromStdString(ReferenceText(tuning.ReferenceTenths))));
  octave_->setChecked(tuning.ShowOctave);
  flats_->setChecked(tuning.Names == Accidentals::Flats);
  assisted_->setChecked(settings.Assisted);
  states_in_words_->setChecked(settings.StatesInWords);
  for (std::size_t i = 0; i < palettes_.size(); ++i) {
    palettes_[i]->setChecked(static_cast<std::size_t>(settings.Palette) == i);
  }
  for (std::size_t i = 0; i < transpositions_.size(); ++i) {
    transpositions_[i]->setChecked(kTranspositions[i] == tuning.Transpose);
  }
  for (std::size_t i = 0; i < temperaments_.size(); ++i) {
    temperaments_[i]->setChecked(TemperamentTable()[i].Item == tuning.Temper);
  }
  scala_->setChecked(tuning.Temper == Temperament::Scala);
  scala_->setText(tuning.Temper == Temperament::Scala
                      ? QStringLiteral("&Scala file (%1)...")
                            .arg(QString::fromStdString(tuning.ScalaScale.Name))
                      : TemperamentCaption(Temperament::Scala));
  for (int note = 0; note < 12; ++note) {
    QAction* action = tonics_[static_cast<std::size_t>(note)];
    // Its letter is its access key; C and C sharp share one, which then goes from one to the
    // other.
    action->setText(QStringLiteral("&") + NoteCaption(note, tuning.Names));
    action->setChecked(note == tuning.Tonic);
  }
  const std::vector<Instrument>& built_ins = BuiltInInstruments();
  // Starts true when there are strings and falls to false when a built-in matches. So a file whose
  // set equals a built-in's is shown as that built-in, and with no strings it stays false.
  bool from_file = settings.Strings.has_value();
  instruments_[0]->setChecked(!settings.Strings);
  for (std::size_t i = 0; i < built_ins.size(); ++i) {
    const bool chosen = settings.Strings == built_ins[i];
    instruments_[i + 1]->setChecked(chosen);
    if (chosen) from_file = false;
  }
  instrument_file_->setChecked(from_file);
  // Chromatic has no strings to strum: the entry waits, unchecked, for an instrument.
  strum_view_->setEnabled(settings.Strings.has_value());
  // Only the check is cleared; settings.StrumView keeps its value, so the check can return once an
  // instrument is chosen.
  strum_view_->setChecked(settings.Strings.has_value() && settings.StrumView);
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

void SettingsMenu::ListInputs() {
  input_menu_->clear();
  // clear() deletes the actions the menu owns, but not the QActionGroup, which is a plain child
  // object. Without this line one more group would pile up at each opening.
  qDeleteAll(input_menu_->findChildren<QActionGroup*>());
  auto* group = new QActionGroup(input_menu_);
  const std::string chosen = form_.Settings().Input;
  Choice(input_menu_, group, QStringLiteral("&Default input"), [](AppSettings& s) {
    s.Input.clear();
  })->setChecked(chosen.empty());
  std::vector<WaveInSource> sources;
  // When listing fails, the menu still offers the default input and, below, the remembered source.
  if (waveInListSources(&sources) != MMSYSERR_NOERROR) sources.clear();
  bool chosen_listed = chosen.empty();
  for (const WaveInSource& source : sources) {
    const std::string name = source.Name;
    // The server's words, shown as they are: an ampersand in them is no access key.
    const QString description = QString::fromStdString(source.Description).replace('&', "&&");
    // The ampersands are doubled before the access key's own is put in front, so that one stays
    // single: "Line & Mic" becomes "&Line && Mic".
    QAction* action = Choice(input_menu_, group, QStringLiteral("&") + description,
                             [name](AppSettings& s) { s.Input = name; });
    action->setChecked(name == chosen);
    chosen_listed = chosen_listed || name == chosen;
  }
  // A remembered source that is not there now stays chosen, shown as such.
  if (!chosen_listed) {
    // Kept out of the group and given no handler, since it is disabled and only there to be seen.
    // The setting is left as it is, so the source is checked again when it returns.
    QAction* gone = input_menu_->addAction(
        QStringLiteral("&%1 (not there)").arg(QString::fromStdString(chosen).replace('&', "&&")));
    gone->setCheckable(true);
    gone->setChecked(true);
    gone->setEnabled(false);
  }
}

void SettingsMenu::ChooseScalaFile() {
  // Qt has already moved the check to the clicked entry when triggered arrives, so Show puts it
  // back.
  Show(form_.Settings());  // the check stays where it was until a scale is read
  auto* dialog = new QFileDialog(&form_, QStringLiteral("Scala scale file"), QString(),
                                 QStringLiteral("Scala scales (*.scl);;All files (*)"));
  dialog->setObjectName("ScalaFileDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  ReturnFocusAfter(dialog, form_);
  // Sent only when a file is accepted, so cancelling leaves the settings untouched.
  connect(dialog, &QFileDialog::fileSelected, &form_, [this](const QString& path) {
    const ScalaResult scale = ReadScalaFile(path.toStdString());
    if (!scale.Value) {
      MessageBoxA(&form_, scale.Error.c_str(), "Scala scale file", MB_OK | MB_ICONWARNING);
      return;
    }
    // Both fields change in one call, so the form is not handed Scala with an empty or older
    // scale.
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
    // The set itself is stored, not the path, so later changes to the file have no effect until it
    // is chosen again. Show takes the caption's name from the set.
    form_.ChangeSettings([&strings](AppSettings& s) { s.Strings = strings.Value; });
  });
  dialog->open();
}
