// The scale every cents display shares: the window's meter and history, the terminal's meter and
// the plot's cents panel all run half a semitone either side of the note and mark the same band
// around it, so that a reading looks equally far off wherever it is shown.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kMeterRangeCents = 50;  // the display runs from -50 to +50
inline constexpr std::int32_t kMeterBandCents = 10;   // the band from -10 to +10 is marked
