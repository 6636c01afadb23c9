// The tuner's command line: --assist, --history, --help and --version. It is read before the application
// object exists, so that help and version need no display; the options Qt's application object
// takes for itself (-platform, -style, -display ...) are left to it.
#pragma once

#include <string>

inline constexpr const char* kProgramName = "sonimet";

struct CommandLine {
  bool Assist = false;  // assisted readings for harmonic-rich sound
  bool History = false; // open the pitch history window with the tuner
  bool Help = false;
  bool Version = false;
  std::string Error;  // empty when the command line is usable
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

std::string CommandLineUsage();
std::string CommandLineVersion();
