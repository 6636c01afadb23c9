// What the command line asks for: the output form and the inputs, in the order given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist_thresholds.h"
#include "instruments.h"
#include "tuning_settings.h"

inline constexpr const char* kToolName = "sonimet-analyse";

// The longest --duration taken: a hundred years is as good as forever.
inline constexpr double kLongestDuration = 100.0 * 365 * 24 * 3600;

// How readings are written. A new format is a row here, its option, and a case in every switch
// over it (the compiler lists them).
enum class OutputFormat {
  kTable,  // aligned columns under a header line
  kJson,   // one JSON object a line
};

struct AnalyseOptions {
  bool Raw = false;      // inputs are headerless signed 16-bit little-endian mono 44,100 Hz
  OutputFormat Format = OutputFormat::kTable;
  bool Summary = false;  // one summary per input instead of one row per block
  bool Assist = false;   // assisted readings: steady ones also for harmonic-rich sound
  bool Help = false;
  bool Version = false;
  bool Live = false;       // record the default input instead of reading inputs
  double Duration = 0;     // with Live: seconds to record, 0 for until interrupted
  std::string Device;      // with Live: the source's name or description; empty for the default
  bool ListDevices = false;  // list the recording sources instead
  bool Notes = false;      // one line a held note instead of one a block
  bool Changes = false;    // a block's line only when its reading tells something new
  std::string PlotPath;    // with one input: draw its readings into this SVG or PNG file
  bool Strum = false;      // one line a strum of the open strings instead of one a block
  std::vector<std::string> Inputs;  // "-" is standard input
  TuningSettings Tuning;    // how notes are named
  bool TuningGiven = false;  // a tuning option was given
  AssistThresholds Thresholds;  // of the assisted reading; no option sets them, an evaluation may
  bool ListInstruments = false;       // print the built-in instruments and exit
  std::optional<Instrument> Strings;  // --instrument: readings are matched to its strings
  std::optional<std::size_t> HeldString;  // --string: the one string every reading is measured to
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
// One line a built-in instrument: its name and its strings.
std::string InstrumentListText();
std::string VersionText();
