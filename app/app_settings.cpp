#include "app_settings.h"

#include <QSettings>

#include "instrument_file.h"
#include "scala_file.h"

namespace {

QSettings Store() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("sonimet"),
                   QStringLiteral("sonimet"));
}

std::string Text(const QSettings& store, const char* key, const char* fallback) {
  return store.value(key, fallback).toString().toStdString();
}

}  // namespace

AppSettings LoadSettings(std::string* problem) {
  const QSettings store = Store();
  AppSettings settings;
  TuningSettings& tuning = settings.Tuning;
  std::string trouble;
  auto note = [&trouble](const std::string& text) {
    if (!trouble.empty()) trouble += "; ";
    trouble += text;
  };
  const std::string reference = Text(store, "tuning/reference", "440");
  if (const auto tenths = ParseReference(reference)) {
    tuning.ReferenceTenths = *tenths;
  } else {
    note("the reference pitch '" + reference + "' is not 400 to 480 Hz");
  }
  tuning.ShowOctave = store.value("tuning/octave", false).toBool();
  tuning.Names = store.value("tuning/flats", false).toBool() ? Accidentals::Flats
                                                             : Accidentals::Sharps;
  const std::string transposition = Text(store, "tuning/transposition", "C");
  if (const auto value = ParseTranspositionKey(transposition)) tuning.Transpose = *value;
  const std::string tonic = Text(store, "tuning/tonic", "C");
  if (const auto value = ParseNoteKey(tonic)) tuning.Tonic = *value;
  const std::string temperament = Text(store, "tuning/temperament", "equal");
  if (temperament == "scala") {
    const ScalaResult scale = ReadScalaFile(Text(store, "tuning/scala", ""));
    if (scale.Value) {
      tuning.Temper = Temperament::Scala;
      tuning.ScalaScale = *scale.Value;
    } else {
      note("the scale file is left aside: " + scale.Error);
    }
  } else if (const auto value = ParseTemperamentKey(temperament)) {
    tuning.Temper = *value;
  }
  settings.Assisted = store.value("reading/assisted", false).toBool();
  // A built-in by its name, or a file of strings read afresh.
  const std::string instrument = Text(store, "instrument/name", "");
  if (instrument == "file") {
    const InstrumentResult strings = ReadInstrumentFile(Text(store, "instrument/file", ""));
    if (strings.Value) {
      settings.Strings = strings.Value;
    } else {
      note("the file of strings is left aside: " + strings.Error);
    }
  } else if (!instrument.empty()) {
    settings.Strings = FindInstrument(instrument);
    if (!settings.Strings) note("the instrument '" + instrument + "' is not one the tuner knows");
  }
  if (problem != nullptr) *problem = trouble;
  return settings;
}

void SaveSettings(const AppSettings& settings) {
  QSettings store = Store();
  const TuningSettings& tuning = settings.Tuning;
  store.setValue("tuning/reference", QString::fromStdString(ReferenceText(tuning.ReferenceTenths)));
  store.setValue("tuning/octave", tuning.ShowOctave);
  store.setValue("tuning/flats", tuning.Names == Accidentals::Flats);
  store.setValue("tuning/transposition",
                 QString::fromStdString(std::string(TranspositionKey(tuning.Transpose))));
  store.setValue("tuning/tonic", QString::fromStdString(std::string(NoteKey(tuning.Tonic, Accidentals::Sharps))));
  store.setValue("tuning/temperament",
                 QString::fromStdString(std::string(TemperamentKey(tuning.Temper))));
  store.setValue("tuning/scala", QString::fromStdString(tuning.ScalaScale.Name));
  store.setValue("reading/assisted", settings.Assisted);
  const bool built_in = settings.Strings && FindInstrument(settings.Strings->Name) == settings.Strings;
  store.setValue("instrument/name",
                 QString::fromStdString(!settings.Strings ? std::string()
                                        : built_in        ? settings.Strings->Name
                                                          : std::string("file")));
  store.setValue("instrument/file", QString::fromStdString(
                                        settings.Strings && !built_in ? settings.Strings->Name : ""));
  store.sync();
}

QString SettingsFilePath() { return Store().fileName(); }
