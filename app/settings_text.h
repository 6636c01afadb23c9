// How the window words the settings: menu captions, the note as the panel shows it, and the line
// that says at a glance which settings differ from the defaults.
#pragma once

#include <QFontMetrics>
#include <QString>

#include "app_settings.h"
#include "tuned_naming.h"

QString TemperamentCaption(Temperament temperament);  // "Quarter-comma meantone"
QString TranspositionCaption(Transposition transposition);  // "B♭ instrument"
QString NoteCaption(int note, Accidentals names);  // "C♯", "D♭"

// The reading's note with a real flat sign and, when asked for, its octave: "B♭4", "A#4", "3".
QString NoteText(const TunedReading& reading, const TuningSettings& settings);

// The same note as speech says it, with the octave when it is shown: "B flat 4", "C sharp",
// "degree 3", "degree 3, octave 4" ("period" for a scale that repeats at another interval).
QString NoteWords(const TunedReading& reading, const TuningSettings& settings);

// "A4 = 442 Hz · B♭ · meantone · assisted"; empty with the defaults.
QString SettingsSummary(const AppSettings& settings);

// The same within `width` pixels of `metrics`, never cut within a word: the whole summary where
// it fits; else each part in its short form ("442 Hz", "Werckm. III", "oct."); else as many
// short parts as fit, with "+2" for those left out, "assisted" kept to the last.
QString FittedSettingsSummary(const AppSettings& settings, const QFontMetrics& metrics, int width);
