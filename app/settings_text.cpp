/*
 * Turns settings and readings into text for the eye and for speech. Captions and the panel's note
 * use real accidental signs, while NoteWords spells them out. The summary line starts in
 * SummaryParts, which compares the settings with default ones and gives each difference a whole
 * and a short form. SettingsSummary joins the whole forms; FittedSettingsSummary falls back to the
 * short ones and then drops parts, relying on the order in which SummaryParts lists them.
 */
#include "settings_text.h"

#include <QFileInfo>
#include <QStringList>
#include <vector>

#include "temperaments.h"

namespace {

const QString kFlat = QStringLiteral("\u266D");
const QString kSharp = QStringLiteral("\u266F");

// The size goes along because a string_view need not end in a null character.
QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString ShortTemperament(const TuningSettings& tuning) {
  if (tuning.Temper == Temperament::Scala) {
    // The scale's name may carry folders, and only the last part is shown: "scales/just.scl"
    // becomes "just.scl".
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
  // Reached only by a value outside the cases above, which gets an empty caption.
  return {};
}

QString NoteCaption(int note, Accidentals names) {
  QString text = QString::fromStdString(std::string(NoteKey(note, names)));
  // Two characters mean a letter and an ASCII sign: "Db" becomes "D♭" and "C#" becomes "C♯". A
  // single letter passes unchanged.
  if (text.size() == 2) text = text.left(1) + (text[1] == 'b' ? kFlat : kSharp);
  return text;
}

QString NoteText(const TunedReading& reading, const TuningSettings& settings) {
  QString text = QString::fromStdString(reading.Note.NoteName);
  // The flat sign reads as one; "#" stays as the designed panel shows it.
  if (!reading.Degree && text.size() == 2 && text[1] == 'b') text = text.left(1) + kFlat;
  if (settings.ShowOctave) {
    // A degree is itself a number, so a dot keeps the octave apart: degree 3 in octave 4 reads "3
    // · 4", not "34". A note name takes the octave directly, as in "A4".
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
      // The last pitch of a scale is the interval at which it repeats. A ratio of exactly 2, or no
      // pitches at all, is spoken as an octave; a scale ending on 3/1 says "period".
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

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

struct SummaryPart {
  QString Whole, Short;
};

// The temperament's name in a few letters, for a line too narrow for the whole.
QString ShorterTemperament(const TuningSettings& tuning) {
  switch (tuning.Temper) {
    case Temperament::Pythagorean: return QStringLiteral("Pyth.");
    case Temperament::Meantone: return QStringLiteral("mean.");
    case Temperament::Werckmeister3: return QStringLiteral("Werckm. III");
    case Temperament::Kirnberger3: return QStringLiteral("Kirnb. III");
    case Temperament::Vallotti: return QStringLiteral("Vall.");
    // Drops the last suffix as well: "just.scl" becomes "just".
    case Temperament::Scala: return QFileInfo(ShortTemperament(tuning)).completeBaseName();
    default: return ShortTemperament(tuning);
  }
}

// Lists the differences from the defaults, the ones to keep longest first, since the fitted line
// drops them from the end. Parts that have no shorter wording repeat the whole one.
std::vector<SummaryPart> SummaryParts(const AppSettings& settings) {
  const TuningSettings& tuning = settings.Tuning;
  // Default-constructed, so a default changed in TuningSettings is followed here without an edit.
  const TuningSettings defaults;
  std::vector<SummaryPart> parts;
  if (tuning.ReferenceTenths != defaults.ReferenceTenths) {
    const QString hertz = QString::fromStdString(ReferenceText(tuning.ReferenceTenths));
    parts.push_back({QStringLiteral("A4 = %1 Hz").arg(hertz), QStringLiteral("%1 Hz").arg(hertz)});
  }
  if (tuning.Transpose != defaults.Transpose) {
    // Transpose counts semitones the other way from the instrument's key: a value of 2 gives 10,
    // which is B flat. The remainder brings the 12 that comes from 0 back to note 0.
    const QString key = NoteCaption(static_cast<int>(12 - static_cast<int>(tuning.Transpose)) % 12,
                                    Accidentals::Flats);
    parts.push_back({key, key});
  }
  // A changed tonic brings in the temperament's name even when that is the default, so that the
  // tonic has something to stand on: "meantone on D", or "mean. D" when short.
  if (tuning.Temper != defaults.Temper || tuning.Tonic != defaults.Tonic) {
    SummaryPart temperament{ShortTemperament(tuning), ShorterTemperament(tuning)};
    if (tuning.Tonic != defaults.Tonic) {
      const QString tonic = NoteCaption(tuning.Tonic, tuning.Names);
      temperament.Whole += QStringLiteral(" on ") + tonic;
      temperament.Short += QStringLiteral(" ") + tonic;
    }
    parts.push_back(temperament);
  }
  if (tuning.Names != defaults.Names) parts.push_back({QStringLiteral("flats"), kFlat});
  if (tuning.ShowOctave != defaults.ShowOctave) {
    parts.push_back({QStringLiteral("octaves"), QStringLiteral("oct.")});
  }
  // Must stay the last part: FittedSettingsSummary takes it off the end by position.
  if (settings.Assisted) parts.push_back({QStringLiteral("assisted"), QStringLiteral("assisted")});
  return parts;
}

}  // namespace

QString SettingsSummary(const AppSettings& settings) {
  QStringList parts;
  for (const SummaryPart& part : SummaryParts(settings)) parts << part.Whole;
  return parts.join(kSeparator);
}

QString FittedSettingsSummary(const AppSettings& settings, const QFontMetrics& metrics,
                              int width) {
  const auto fits = [&metrics, width](const QString& text) {
    return metrics.horizontalAdvance(text) <= width;
  };
  const QString whole = SettingsSummary(settings);
  if (fits(whole)) return whole;
  const std::vector<SummaryPart> parts = SummaryParts(settings);
  QStringList shorter;
  for (const SummaryPart& part : parts) shorter << part.Short;
  if (fits(shorter.join(kSeparator))) return shorter.join(kSeparator);
  // Parts drop from the end, but for "assisted", which says how the readings are made.
  const bool assisted = settings.Assisted;
  // Taken off before the counting, so that it is neither dropped nor included in the "+" number,
  // and is put back after it.
  if (assisted) shorter.removeLast();
  // Drops one more part at each turn. With "442 Hz", "B♭", "mean." and "oct.", the first try keeps
  // three and ends in "+1", the next keeps two and ends in "+2".
  for (qsizetype kept = shorter.size() - 1; kept >= 0; --kept) {
    QStringList line = shorter.mid(0, kept);
    line << QStringLiteral("+%1").arg(shorter.size() - kept);
    if (assisted) line << QStringLiteral("assisted");
    // With no part kept the line is returned even if it is too wide, since nothing shorter is left
    // to try.
    if (fits(line.join(kSeparator)) || kept == 0) return line.join(kSeparator);
  }
  return shorter.join(kSeparator);
}
