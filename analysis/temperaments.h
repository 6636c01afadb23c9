// The ratios of the built-in temperaments and of Scala scales above their tonic, held with a 64-bit
// significand: rational ones exact to the last bit, the others from 2^x computed in the same soft
// floating point, so every target is the same on every CPU.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "extended_float.h"
#include "tuning_settings.h"

struct ScaleRatios {
  std::vector<ExtendedFloat> Ratios;  // rising from the tonic's 1
  ExtendedFloat Period;               // 2 for an octave
  bool OctavePeriod = true;           // exactly 2
};

// What the program knows of one temperament. A new temperament is a value of Temperament, its
// row in the table, its words in the manual and its test; the command line, its help, the settings
// file, the menu and the naming all read the table.
struct TemperamentFacts {
  Temperament Item;
  std::string_view Key;      // "meantone": its name on the command line and in the settings file
  std::string_view Aside;    // "quarter-comma": said after the key in the help, when not empty
  std::string_view Caption;  // "&Quarter-comma meantone": the menu's, & before its access key
  std::string_view Short;    // "meantone": the window's line of settings
  ScaleRatios (*Ratios)();   // the twelve ratios from its tonic; none for Scala's file
};

// Every temperament, in the order of Temperament: the built-in ones, then Scala.
std::span<const TemperamentFacts> TemperamentTable();
const TemperamentFacts& FactsOf(Temperament temperament);

std::string_view TemperamentKey(Temperament temperament);              // "equal", "meantone" ...
std::optional<Temperament> ParseTemperamentKey(std::string_view key);  // not "scala": a file
// The built-in keys for the reader, "equal, pythagorean, ... just", with each one's aside in
// brackets when `asides` is set: "equal (default), ... just (5-limit)".
std::string TemperamentKeyList(bool asides);

// The twelve ratios of a built-in temperament from its tonic; for Temperament::Scala the scale's.
ScaleRatios TemperamentRatios(const TuningSettings& settings);

ExtendedFloat PitchRatio(const ScalePitch& pitch);
