// The tuner's command line: --assist, --history, the tuning options (for this run, not kept),
// --help and --version. It is read before the application
// object exists, so that help and version need no display; the options Qt's application object
// takes for itself (-platform, -style, -display ...) are left to it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tuning_settings.h"

inline constexpr const char* kProgramName = "sonimet";

struct CommandLine {
  bool Assist = false;  // assisted readings for harmonic-rich sound
  bool History = false; // open the pitch history window with the tuner
  // The tuning options as given, checked; they go over the kept settings, in this order.
  std::vector<std::pair<std::string, std::string>> TuningOptions;
  bool Help = false;
  bool Version = false;
  std::string Error;  // empty when the command line is usable
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The settings with the command line's tuning options applied.
TuningSettings WithTuningOptions(TuningSettings settings, const CommandLine& line);

std::string CommandLineUsage();
std::string CommandLineVersion();
