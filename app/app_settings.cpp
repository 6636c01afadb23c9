/*
 * Reads and writes the window's settings as keys in one INI file per user. LoadSettings starts
 * from a default AppSettings, and a value that fails to parse leaves its own field at the default
 * and adds a line to Fallbacks, while the other keys are still read. SaveSettings writes the same
 * keys in the spellings that loading accepts, so a key or spelling changed on one side must change
 * on the other. Scales and instruments from files are kept by name, not by content, and are read
 * from their files again at each load.
 */
#include "app_settings.h"

#include <QSettings>
#include <QStringList>
#include <utility>

#include "instrument_file.h"
#include "scala_file.h"
#include "temperaments.h"

namespace {

// Each call opens the store anew. QSettings cannot be copied, so the object is returned as a
// temporary built directly in the caller's variable.
QSettings Store() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("sonimet"),
                   QStringLiteral("sonimet"));
}

// The value as written in the file; a value with commas, which QSettings reads as a list, whole.
std::string Text(const QSettings& store, const char* key, const char* fallback) {
  // The fallback stands in only for a missing key; a key present with an empty value gives an
  // empty string.
  const QVariant value = store.value(key, fallback);
  // An unquoted my,scale.scl comes back as two strings and is joined to my,scale.scl again.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(',').toStdString();
  return value.toString().toStdString();
}

// Collects the fallbacks, one line each.
class Fallbacks {
 public:
  // A switch tuning/octave holding yes gives "tuning/octave: 'yes' is not true or false; false is
  // used".
  void Add(const char* key, const std::string& value, const std::string& expected,
           const std::string& used) {
    lines_.push_back(std::string(key) + ": '" + value + "' is not " + expected + "; " + used +
                     " is used");
  }
  void AddLine(std::string line) { lines_.push_back(std::move(line)); }
  std::vector<std::string>& Lines() { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// A switch: true, false, 1 or 0; anything else is the default, said once.
bool Switch(const QSettings& store, const char* key, bool fallback, Fallbacks& fallbacks) {
  // A missing key is normal, as on a first run, so it adds no line.
  if (!store.contains(key)) return fallback;
  const std::string text = Text(store, key, "");
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  fallbacks.Add(key, text, "true or false", fallback ? "true" : "false");
  return fallback;
}

}  // namespace

AppSettings LoadSettings(std::vector<std::string>* fallbacks_out) {
  const QSettings store = Store();
  AppSettings settings;
  TuningSettings& tuning = settings.Tuning;
  Fallbacks fallbacks;
  const std::string reference = Text(store, "tuning/reference", "440");
  // The parser gives tenths of a hertz: "442.5" becomes 4425.
  if (const auto tenths = ParseReference(reference)) {
    tuning.ReferenceTenths = *tenths;
  } else {
    fallbacks.Add("tuning/reference", reference, "400 to 480 Hz in steps of 0.1",
                  ReferenceText(kReferenceTenthsDefault));
  }
  tuning.ShowOctave = Switch(store, "tuning/octave", false, fallbacks);
  tuning.Names =
      Switch(store, "tuning/flats", false, fallbacks) ? Accidentals::Flats : Accidentals::Sharps;
  const std::string transposition = Text(store, "tuning/transposition", "C");
  if (const auto value = ParseTranspositionKey(transposition)) {
    tuning.Transpose = *value;
  } else {
    fallbacks.Add("tuning/transposition", transposition, "C, Bb, Eb or F", "C");
  }
  const std::string tonic = Text(store, "tuning/tonic", "C");
  if (const auto value = ParseNoteKey(tonic)) {
    tuning.Tonic = *value;
  } else {
    fallbacks.Add("tuning/tonic", tonic, "a note, C, C#, Db ... B", "C");
  }
  const std::string temperament = Text(store, "tuning/temperament", "equal");
  // Tested before ParseTemperamentKey, which does not accept "scala" because that choice also
  // needs a file.
  if (temperament == "scala") {
    const ScalaResult scale = ReadScalaFile(Text(store, "tuning/scala", ""));
    // Temper and ScalaScale are set together, so Scala is never chosen here without its pitches;
    // on failure Temper stays Equal.
    if (scale.Value) {
      tuning.Temper = Temperament::Scala;
      tuning.ScalaScale = *scale.Value;
    } else {
      fallbacks.AddLine("tuning/scala: " + scale.Error + "; equal temperament is used");
    }
  } else if (const auto value = ParseTemperamentKey(temperament)) {
    tuning.Temper = *value;
  } else {
    fallbacks.Add("tuning/temperament", temperament,
                  TemperamentKeyList(false) + " or scala",
                  "equal");
  }
  settings.Assisted = Switch(store, "reading/assisted", false, fallbacks);
  settings.StatesInWords = Switch(store, "display/states_in_words", false, fallbacks);
  const std::string palette = Text(store, "display/palette", "designed");
  if (palette == "dark") {
    settings.Palette = WindowPalette::Dark;
  } else if (palette == "high-contrast") {
    settings.Palette = WindowPalette::HighContrast;
  } else if (palette != "designed") {
    fallbacks.Add("display/palette", palette, "designed, dark or high-contrast", "designed");
  }
  settings.StrumView = Switch(store, "display/strum_view", false, fallbacks);
  // Any text is taken, and an empty one means the default source.
  settings.Input = Text(store, "recording/input", "");
  // A built-in by its name, or a file of strings read afresh.
  const std::string instrument = Text(store, "instrument/name", "");
  if (instrument == "file") {
    const InstrumentResult strings = ReadInstrumentFile(Text(store, "instrument/file", ""));
    if (strings.Value) {
      settings.Strings = strings.Value;
    } else {
      fallbacks.AddLine("instrument/file: " + strings.Error + "; Chromatic is used");
    }
  } else if (!instrument.empty()) {
    // An unknown name leaves Strings empty, which is Chromatic.
    settings.Strings = FindInstrument(instrument);
    if (!settings.Strings) {
      fallbacks.Add("instrument/name", instrument, "an instrument the tuner knows", "Chromatic");
    }
  }
  // Replaces whatever the caller's vector held, so it ends up empty when every value was read.
  if (fallbacks_out != nullptr) *fallbacks_out = std::move(fallbacks.Lines());
  return settings;
}

void SaveSettings(const AppSettings& settings) {
  QSettings store = Store();
  const TuningSettings& tuning = settings.Tuning;
  store.setValue("tuning/reference", QString::fromStdString(ReferenceText(tuning.ReferenceTenths)));
  store.setValue("tuning/octave", tuning.ShowOctave);
  // Stored as a bool, which QSettings writes as true or false, the words Switch reads.
  store.setValue("tuning/flats", tuning.Names == Accidentals::Flats);
  store.setValue("tuning/transposition",
                 QString::fromStdString(std::string(TranspositionKey(tuning.Transpose))));
  // Spelled with sharps whatever the flats setting, so tonic 3 is kept as D#; ParseNoteKey reads
  // either spelling.
  store.setValue("tuning/tonic", QString::fromStdString(std::string(NoteKey(tuning.Tonic, Accidentals::Sharps))));
  store.setValue("tuning/temperament",
                 QString::fromStdString(std::string(TemperamentKey(tuning.Temper))));
  // Written for every temperament, but loading looks at it only when the temperament is scala.
  store.setValue("tuning/scala", QString::fromStdString(tuning.ScalaScale.Name));
  store.setValue("reading/assisted", settings.Assisted);
  store.setValue("display/states_in_words", settings.StatesInWords);
  store.setValue("display/palette", settings.Palette == WindowPalette::Dark ? "dark"
                                    : settings.Palette == WindowPalette::HighContrast
                                        ? "high-contrast"
                                        : "designed");
  store.setValue("display/strum_view", settings.StrumView);
  store.setValue("recording/input", QString::fromStdString(settings.Input));
  // The whole instrument is compared, not just its name: one from a file that shares a built-in's
  // name but differs in content is still kept as a file.
  const bool built_in = settings.Strings && FindInstrument(settings.Strings->Name) == settings.Strings;
  store.setValue("instrument/name",
                 QString::fromStdString(!settings.Strings ? std::string()
                                        : built_in        ? settings.Strings->Name
                                                          : std::string("file")));
  // Emptied for a built-in or no instrument, so no earlier file name lingers. For a file, Name is
  // what ReadInstrumentFile gets at the next load.
  store.setValue("instrument/file", QString::fromStdString(
                                        settings.Strings && !built_in ? settings.Strings->Name : ""));
  // Writes the pending changes out now instead of leaving them to the destructor.
  store.sync();
}

QString SettingsFilePath() { return Store().fileName(); }
