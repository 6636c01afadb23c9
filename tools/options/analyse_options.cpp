#include "analyse_options.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "sonimet_version.h"

namespace {

// Sets the flag the option names; false when the option is not one of ours.
bool ApplyOption(std::string_view arg, AnalyseOptions& options) {
  if (arg == "--raw") {
    options.Raw = true;
  } else if (arg == "--json") {
    options.Json = true;
  } else if (arg == "--summary") {
    options.Summary = true;
  } else if (arg == "--assist") {
    options.Assist = true;
  } else if (arg == "--help" || arg == "-h") {
    options.Help = true;
  } else if (arg == "--version") {
    options.Version = true;
  } else if (arg == "--live") {
    options.Live = true;
  } else {
    return false;
  }
  return true;
}

// "--duration SECONDS" or "--duration=SECONDS": a number of seconds above 0. Advances i past a
// separate value; answers the error, empty when the value is usable.
std::string ApplyDuration(int argc, const char* const* argv, int& i, AnalyseOptions& options) {
  const std::string_view arg = argv[i];
  std::string value;
  if (arg.starts_with("--duration=")) {
    value = arg.substr(arg.find('=') + 1);
  } else if (i + 1 < argc) {
    value = argv[++i];
  } else {
    return "--duration needs a number of seconds";
  }
  char* end = nullptr;
  const double seconds = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) {
    return "--duration needs a number of seconds above 0, not '" + value + "'";
  }
  options.Duration = seconds;
  return {};
}

// Combinations that cannot be honoured; empty when there is none.
std::string CheckLive(const AnalyseOptions& options) {
  if (options.Live) {
    if (!options.Inputs.empty()) return "--live records the default input and takes no FILE";
    if (options.Raw) return "--raw is for inputs; --live takes none";
  } else if (options.Duration > 0) {
    return "--duration goes with --live";
  }
  return {};
}

}  // namespace

ParsedOptions ParseOptions(int argc, const char* const* argv) {
  ParsedOptions parsed;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg == "-" || !arg.starts_with("-")) {
      parsed.Options.Inputs.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--duration" || arg.starts_with("--duration=")) {
      parsed.Error = ApplyDuration(argc, argv, i, parsed.Options);
      if (!parsed.Error.empty()) return parsed;
    } else if (!ApplyOption(arg, parsed.Options)) {
      parsed.Error = "unknown option '" + std::string(arg) + "'";
      return parsed;
    }
  }
  if (parsed.Options.Help || parsed.Options.Version) return parsed;
  parsed.Error = CheckLive(parsed.Options);
  if (parsed.Error.empty() && parsed.Options.Inputs.empty() && !parsed.Options.Live) {
    parsed.Error = "no input given";
  }
  return parsed;
}

std::string UsageText() {
  return std::string("Usage: ") + kToolName +
         " [options] FILE...\n"
         "       " + kToolName + " --live [--duration SECONDS] [options]\n"
         "Reads recordings and prints, block by block, the readings of the Sonimet tuner:\n"
         "frequency, stability, note, cents, overload and level for every 4096 samples\n"
         "(about 92.9 ms at 44,100 Hz). A trailing part shorter than a block is not analysed.\n"
         "\n"
         "FILE is a WAV, FLAC, AIFF or Ogg file, or '-' for standard input. Sound that is not\n"
         "44,100 Hz mono 16-bit is mixed to mono, resampled and converted to 16-bit first.\n"
         "\n"
         "Options:\n"
         "  --raw       inputs are raw signed 16-bit little-endian mono at 44,100 Hz\n"
         "              (for example: parec --format=s16le --rate=44100 --channels=1 |\n"
         "              sonimet-analyse --raw -)\n"
         "  --json      one JSON object a line for every block\n"
         "  --summary   per input only: blocks, stable blocks, and the median frequency of\n"
         "              the stable blocks (the lower middle one for an even count) with its\n"
         "              note; with --json, one JSON object a line\n"
         "  --assist    assisted readings: when the exact method finds the periods uneven,\n"
         "              read the block again centred, low-passed and with crossings paired;\n"
         "              frequency, stable, note and cents are the assisted ones, and every\n"
         "              block says whether its reading came from that further look\n"
         "              (\"Assisted\" in --json, a column in the table, a count in --summary)\n"
         "  --live      record the default audio input, as the tuner's window does, and print\n"
         "              a reading every block until interrupted (Ctrl-C or SIGTERM end it with\n"
         "              status 0); on a terminal one line is redrawn in place, otherwise the\n"
         "              rows or JSON lines are written as each block is analysed; --summary\n"
         "              prints the summary of the recording at its end\n"
         "  --duration SECONDS\n"
         "              with --live: stop after SECONDS\n"
         "  -h, --help  show this help and exit\n"
         "  --version   show the version and exit\n"
         "  --          the arguments that follow are inputs\n"
         "\n"
         "Standard error says what was converted and how many samples were left over after the\n"
         "last whole block; an input shorter than one block gives 0 blocks, which is no error.\n"
         "\n"
         "Exit status: 0 when every input was analysed (or a live recording was ended by a\n"
         "signal, by --duration or by the reader closing the output), 1 when an input or the\n"
         "recording failed, 2 when the command line is wrong.\n";
}

std::string VersionText() {
  return std::string(kToolName) + " " + SONIMET_VERSION + "\n" + SONIMET_LICENSE_NOTICE;
}
