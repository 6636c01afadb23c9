// Scala scale files (.scl): comment lines start with "!", then a description line, the number of
// pitches, and one pitch a line: cents when it holds a decimal point, else a ratio n/d or an
// integer. The last pitch is the period. A file that breaks the format is refused with its name,
// the line and what is wrong.
//
// The period must lie between kScalaLeastPeriodCents and kScalaMostPeriodCents: a tenth of a
// semitone up to a little over eight octaves. Below that the notes lie closer than a reading can
// tell apart and the periods between 16 Hz and 20 kHz run into the thousands; above it the
// whole range of readings lies in one or two periods, and a period many octaves wide overflows
// the targets. Either way it is no scale a musician tunes to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tuning_settings.h"

struct ScalaResult {
  std::optional<Scale> Value;
  std::string Error;  // "name:line: what is wrong" when Value is empty
};

inline constexpr int kScalaMostPitches = 1024;
inline constexpr double kScalaLeastPeriodCents = 10;
inline constexpr double kScalaMostPeriodCents = 10000;

// name: how the messages call the file; it is kept as the scale's Name.
ScalaResult ParseScala(std::string_view text, const std::string& name);
ScalaResult ReadScalaFile(const std::string& path);

// The pitch in cents above the tonic (approximate for a ratio: for ordering and showing only).
double PitchCents(const ScalePitch& pitch);
