#include "settings_text.h"

#include <QFileInfo>
#include <QStringList>

#include "temperaments.h"

namespace {

const QString kFlat = QStringLiteral("\u266D");
const QString kSharp = QStringLiteral("\u266F");

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString ShortTemperament(const TuningSettings& tuning) {
  if (tuning.Temper == Temperament::Scala) {
    return QFileInfo(QString::fromStdString(tuning.ScalaScale.Name)).fileName();
  }
  return FromView(FactsOf(tuning.Temper).Short);
}

}  // namespace

QString TemperamentCaption(Temperament temperament) {
  return FromView(FactsOf(temperament).Caption);
}

QString TranspositionCaption(Transposition transposition) {
  switch (transposition) {
    case Transposition::Concert: return QStringLiteral("&Concert pitch (C)");
    case Transposition::Bb: return QStringLiteral("&B") + kFlat + QStringLiteral(" instrument");
    case Transposition::Eb: return QStringLiteral("&E") + kFlat + QStringLiteral(" instrument");
    case Transposition::F: return QStringLiteral("&F instrument");
  }
  return {};
}

QString NoteCaption(int note, Accidentals names) {
  QString text = QString::fromStdString(std::string(NoteKey(note, names)));
  if (text.size() == 2) text = text.left(1) + (text[1] == 'b' ? kFlat : kSharp);
  return text;
}

QString NoteText(const TunedReading& reading, const TuningSettings& settings) {
  QString text = QString::fromStdString(reading.Note.NoteName);
  // The flat sign reads as one; "#" stays as the designed panel shows it.
  if (!reading.Degree && text.size() == 2 && text[1] == 'b') text = text.left(1) + kFlat;
  if (settings.ShowOctave) {
    text += reading.Degree ? QStringLiteral(" \u00B7 %1").arg(reading.Octave)
                           : QString::number(reading.Octave);
  }
  return text;
}

QString NoteWords(const TunedReading& reading, const TuningSettings& settings) {
  const QString name = QString::fromStdString(reading.Note.NoteName);
  // A speech synthesiser may read "-1" as a dash and a one.
  const QString octave = reading.Octave < 0 ? QStringLiteral("minus %1").arg(-reading.Octave)
                                            : QString::number(reading.Octave);
  if (reading.Degree) {
    QString words = QStringLiteral("degree ") + name;
    if (settings.ShowOctave) {
      const std::vector<ScalePitch>& pitches = settings.ScalaScale.Pitches;
      const bool octaves =
          pitches.empty() || PitchRatio(pitches.back()) == ExtendedFromInteger(2);
      words += (octaves ? QStringLiteral(", octave ") : QStringLiteral(", period ")) + octave;
    }
    return words;
  }
  // "C", "C#" or "Db": a letter and the accidental's ASCII sign.
  QString words = name.left(1);
  if (name.size() > 1) words += name[1] == '#' ? QStringLiteral(" sharp") : QStringLiteral(" flat");
  if (settings.ShowOctave) words += ' ' + octave;
  return words;
}

QString SettingsSummary(const AppSettings& settings) {
  const TuningSettings& tuning = settings.Tuning;
  const TuningSettings defaults;
  QStringList parts;
  if (tuning.ReferenceTenths != defaults.ReferenceTenths) {
    parts << QStringLiteral("A4 = %1 Hz").arg(QString::fromStdString(ReferenceText(tuning.ReferenceTenths)));
  }
  if (tuning.Transpose != defaults.Transpose) {
    parts << NoteCaption(static_cast<int>(12 - static_cast<int>(tuning.Transpose)) % 12,
                         Accidentals::Flats);
  }
  if (tuning.Temper != defaults.Temper || tuning.Tonic != defaults.Tonic) {
    QString temperament = ShortTemperament(tuning);
    if (tuning.Tonic != defaults.Tonic) {
      temperament += QStringLiteral(" on ") + NoteCaption(tuning.Tonic, tuning.Names);
    }
    parts << temperament;
  }
  if (tuning.Names != defaults.Names) parts << QStringLiteral("flats");
  if (tuning.ShowOctave != defaults.ShowOctave) parts << QStringLiteral("octaves");
  if (settings.Assisted) parts << QStringLiteral("assisted");
  return parts.join(QStringLiteral(" \u00B7 "));
}
