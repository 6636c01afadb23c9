// What the command line asks for: the output form and the inputs, in the order given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist_thresholds.h"
#include "tuning_settings.h"

inline constexpr const char* kToolName = "sonimet-analyse";

// The longest --duration taken: a hundred years is as good as forever.
inline constexpr double kLongestDuration = 100.0 * 365 * 24 * 3600;

struct AnalyseOptions {
  bool Raw = false;      // inputs are headerless signed 16-bit little-endian mono 44,100 Hz
  bool Json = false;     // one JSON object a line instead of the table
  bool Summary = false;  // one summary per input instead of one row per block
  bool Assist = false;   // assisted readings: steady ones also for harmonic-rich sound
  bool Help = false;
  bool Version = false;
  bool Live = false;       // record the default input instead of reading inputs
  double Duration = 0;     // with Live: seconds to record, 0 for until interrupted
  bool Notes = false;      // one line a held note instead of one a block
  std::string PlotPath;    // with one input: draw its readings into this SVG or PNG file
  std::vector<std::string> Inputs;  // "-" is standard input
  TuningSettings Tuning;    // how notes are named
  bool TuningGiven = false;  // a tuning option was given
  AssistThresholds Thresholds;  // of the assisted reading; no option sets them, an evaluation may
};

struct ParsedOptions {
  AnalyseOptions Options;
  std::string Error;  // empty when the command line is usable
};

// Options may stand anywhere among the inputs; "--" ends them, and a lone "-" is an input.
ParsedOptions ParseOptions(int argc, const char* const* argv);

enum class PlotFormat { kSvg, kPng };
// The format a --plot file name asks for by its extension (either case); none for another one.
std::optional<PlotFormat> PlotFormatOf(std::string_view path);

std::string UsageText();
std::string VersionText();
