#include "app_settings.h"

#include <QSettings>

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
  settings.Input = Text(store, "recording/input", "");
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
  store.setValue("recording/input", QString::fromStdString(settings.Input));
  store.sync();
}

QString SettingsFilePath() { return Store().fileName(); }
