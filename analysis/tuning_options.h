// The tuning options both programs take: --reference HZ, --octave, --flats, --transpose KEY,
// --temperament NAME|FILE.scl, --tonic NOTE.
#pragma once

#include <string>
#include <string_view>

#include "tuning_settings.h"

enum class TuningOption { None, Flag, WithValue };

// What kind of tuning option `name` (with its dashes) is.
TuningOption TuningOptionKind(std::string_view name);

// Sets the option; the value is ignored for a flag. Returns what is wrong, or empty.
std::string ApplyTuningOption(TuningSettings& settings, std::string_view name,
                              std::string_view value);

// Their lines for --help.
std::string TuningOptionsUsage();
