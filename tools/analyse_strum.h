// --strum: one line a strum of an instrument's open strings, with every string's cents from its
// target (or none, for a string not heard), from a recording.
#pragma once

#include <string>
#include <vector>

#include "analyse_input.h"
#include "analyse_options.h"
#include "strum_estimate.h"

// The strings of the instrument --instrument names, at their targets under the tuning options;
// an empty list with `error` set when there is no such instrument or its file is bad.
std::vector<StrumString> StrumStrings(const AnalyseOptions& options, std::string& error);

// True when the input was read to its end without error.
bool AnalyseStrums(const std::string& name, const std::vector<StrumString>& strings,
                   const AnalyseOptions& options, OutputContext& context);
