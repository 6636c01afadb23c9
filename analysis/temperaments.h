// The ratios of the built-in temperaments and of Scala scales above their tonic, held with a 64-bit
// significand: rational ones exact to the last bit, the others from 2^x computed in the same soft
// floating point, so every target is the same on every CPU.
#pragma once

#include <vector>

#include "extended_float.h"
#include "tuning_settings.h"

struct ScaleRatios {
  std::vector<ExtendedFloat> Ratios;  // rising from the tonic's 1
  ExtendedFloat Period;               // 2 for an octave
  bool OctavePeriod = true;           // exactly 2
};

// The twelve ratios of a built-in temperament from its tonic; for Temperament::Scala the scale's.
ScaleRatios TemperamentRatios(const TuningSettings& settings);

ExtendedFloat PitchRatio(const ScalePitch& pitch);
