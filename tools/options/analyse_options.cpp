/*
 * Turns the command line into an AnalyseOptions or one error message, and builds the help, version
 * and instrument list texts as strings for the caller. ParseOptions walks the arguments once from
 * left to right; the Apply helpers store what they read in the options they share and move the
 * index i when a value stands in an argument of its own. The first error ends the walk. What
 * depends on more than one option waits until the walk is over: the held string is resolved first,
 * then the combinations are checked, and last that there is an input.
 */
#include "analyse_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "sonimet_version.h"
#include "instrument_file.h"
#include "plain_decimal.h"
#include "tuning_options.h"

namespace {

// Sets the flag the option names; false when the option is not one of ours.
bool ApplyOption(std::string_view arg, AnalyseOptions& options) {
  // Whole arguments are compared, so a flag written with a value, such as --json=1, matches
  // nothing here and ends up as an unknown option. A flag can only be turned on, so giving it
  // twice changes nothing more.
  if (arg == "--raw") {
    options.Raw = true;
  } else if (arg == "--json") {
    options.Format = OutputFormat::kJson;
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
  } else if (arg == "--notes") {
    options.Notes = true;
  } else if (arg == "--changes") {
    options.Changes = true;
  } else if (arg == "--list-devices") {
    options.ListDevices = true;
  } else if (arg == "--list-instruments") {
    options.ListInstruments = true;
  } else if (arg == "--strum") {
    options.Strum = true;
  } else {
    return false;
  }
  return true;
}

// The value of "--NAME VALUE" or "--NAME=VALUE"; advances i past a separate value. False when
// none follows.
bool OptionValue(int argc, const char* const* argv, int& i, std::string& value) {
  const std::string_view arg = argv[i];
  // The first '=' ends the name, so --device=a=b gives "a=b". "--device=" succeeds with an empty
  // value: callers that cannot use one test for it themselves.
  if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
    value = arg.substr(equals + 1);
    return true;
  }
  if (i + 1 >= argc) return false;
  // The next argument is taken whatever it looks like, even with a leading dash. That is how
  // "--duration -5" reaches the message about the range instead of being read as an option.
  value = argv[++i];
  return true;
}

// "--duration SECONDS" or "--duration=SECONDS": decimal seconds above 0 and at most
// kLongestDuration. Advances i past a separate value; answers the error, empty when the value is
// usable.
std::string ApplyDuration(int argc, const char* const* argv, int& i, AnalyseOptions& options) {
  std::string value;
  if (!OptionValue(argc, argv, i, value)) return "--duration needs a number of seconds";
  const std::string quoted = ", not '" + value + "'";
  // A negative number is recognised apart so that it gets the fitting message: -5 is told that it
  // must be above 0, while abc is told what a number of seconds looks like.
  const bool negative = value.starts_with('-') && IsPlainDecimal(std::string_view(value).substr(1));
  if (!negative && !IsPlainDecimal(value)) {
    return "--duration takes decimal seconds, such as 30 or 2.5" + quoted;
  }
  // Any negative value counts as 0 here, which the next test refuses; the message still quotes
  // what was typed.
  const double seconds = negative ? 0 : std::strtod(value.c_str(), nullptr);
  if (seconds <= 0) return "--duration must be above 0 seconds" + quoted;
  // The limit is 3,153,600,000 seconds. A number too large for a double comes out of strtod as
  // infinity and is refused here too.
  if (seconds > kLongestDuration) {
    // The limit does not fit a 32-bit int, hence long long. The "100 years" beside it is plain
    // text and has to be changed together with kLongestDuration.
    return "--duration must be at most " +
           std::to_string(static_cast<long long>(kLongestDuration)) + " seconds (100 years)" +
           quoted;
  }
  options.Duration = seconds;
  return {};
}

// "--plot OUT": a file name ending in .svg or .png, which says what is written.
std::string ApplyPlot(int argc, const char* const* argv, int& i, AnalyseOptions& options) {
  std::string value;
  if (!OptionValue(argc, argv, i, value) || value.empty()) {
    return "--plot needs the name of the file to write";
  }
  // The name is checked while parsing, so a wrong extension is reported before any input is read.
  // The format itself is not stored, only the path.
  if (!PlotFormatOf(value)) {
    return "--plot writes .svg or .png files, not '" + value + "'";
  }
  options.PlotPath = value;
  return {};
}

// A tuning option: "--NAME VALUE" or "--NAME=VALUE" for those that take a value. Advances i past a
// separate value; answers the error, empty when the value is usable.
std::string ApplyTuning(int argc, const char* const* argv, int& i, AnalyseOptions& options) {
  const std::string_view arg = argv[i];
  // Without an '=' find answers npos and the name is the whole argument. Below, a name shorter
  // than the argument therefore means that a value was attached, even an empty one as in
  // "--NAME=".
  const std::string_view name = arg.substr(0, arg.find('='));
  std::string_view value;
  if (TuningOptionKind(name) == TuningOption::WithValue) {
    if (name.size() < arg.size()) {
      value = arg.substr(name.size() + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return std::string(name) + " needs a value";
    }
  } else if (name.size() < arg.size()) {
    // Reached only by options that take no value: an attached one is an error instead of being
    // ignored.
    return std::string(name) + " takes no value";
  }
  options.TuningGiven = true;
  // The value is a view into argv, or empty for an option without one. ApplyTuningOption judges
  // it, and its error is handed on as it is.
  return ApplyTuningOption(options.Tuning, name, value);
}

// "--instrument NAME|FILE": a built-in set or a file of strings.
std::string ApplyInstrument(int argc, const char* const* argv, int& i, AnalyseOptions& options) {
  std::string value;
  if (!OptionValue(argc, argv, i, value) || value.empty()) {
    return "--instrument needs an instrument's name or a file of strings";
  }
  // The instrument is loaded during the walk, so a name or file that cannot be used is an error
  // even when --help follows. A later --instrument replaces an earlier one.
  InstrumentResult instrument = LoadInstrument(value);
  if (!instrument.Value) return "--instrument: " + instrument.Error;
  options.Strings = std::move(instrument.Value);
  return {};
}

// "--string NAME": a string of the instrument by the name its set gives it (in either case),
// or by its number, 1 for the first.
std::string ResolveHeldString(const std::string& name, AnalyseOptions& options) {
  // Called after the whole command line has been read, so --string may stand before --instrument.
  // Without an instrument there are no names or numbers to look up.
  if (!options.Strings) return "--string goes with --instrument";
  const std::vector<StringNote>& strings = options.Strings->Strings;
  const auto same = [&name](const std::string& other) {
    // The sizes are compared first because std::equal takes its length from the first range alone
    // and would read past the end of a shorter name.
    return other.size() == name.size() &&
           std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
             // tolower is undefined for negative values, which a plain char can hold for bytes
             // outside ASCII, hence the casts.
             return std::tolower(static_cast<unsigned char>(a)) ==
                    std::tolower(static_cast<unsigned char>(b));
           });
  };
  // Names come before numbers, so a string whose name is a digit is found by that name. When two
  // names differ only in case the first one wins, and the other can still be reached by its
  // number.
  for (std::size_t s = 0; s < strings.size(); ++s) {
    if (same(strings[s].Name)) {
      options.HeldString = s;
      return {};
    }
  }
  // At most two digits keep stoul from overflowing, and the test for an empty name keeps it from
  // throwing, since an empty text holds no character that is not a digit.
  if (!name.empty() && name.size() <= 2 &&
      name.find_first_not_of("0123456789") == std::string::npos) {
    const std::size_t number = std::stoul(name);
    if (number >= 1 && number <= strings.size()) {
      // Numbers count from 1 and HeldString from 0: with six strings "6" and "06" both store 5,
      // while "0" and "7" go on to the error that lists the strings.
      options.HeldString = number - 1;
      return {};
    }
  }
  return "--string '" + name + "': " + options.Strings->Name + " has " +
         StringsText(*options.Strings) + " (or give its number, 1 to " +
         std::to_string(strings.size()) + ")";
}

// Combinations that cannot be honoured; empty when there is none.
std::string CheckCombinations(const AnalyseOptions& options) {
  // Listing the devices is settled first and returns at once, so the combinations below are not
  // checked for it. Of the checks that follow, the first that applies gives the message.
  if (options.ListDevices) {
    if (options.Live || !options.Inputs.empty()) return "--list-devices takes no other input";
    return {};
  }
  if (!options.Device.empty() && !options.Live) return "--device goes with --live";
  if (options.Live) {
    if (!options.Inputs.empty()) return "--live records the default input and takes no FILE";
    if (options.Raw) return "--raw is for inputs; --live takes none";
    // Refusing --plot here also means that a plot always needs a FILE, which the last check of
    // ParseOptions relies on.
    if (options.Notes || !options.PlotPath.empty()) return "--notes and --plot are for recordings";
  } else if (options.Duration > 0) {
    // A duration of 0 is refused when parsed, so a value above 0 means that the option was given.
    return "--duration goes with --live";
  }
  if (options.Changes && (options.Notes || !options.PlotPath.empty())) {
    return "--changes is for block readings; --notes and --plot have their own";
  }
  if (options.Summary && (options.Notes || !options.PlotPath.empty())) {
    return "--summary goes with neither --notes nor --plot";
  }
  // Only too many inputs are caught here; a plot with none gets "no input given" from
  // ParseOptions.
  if (!options.PlotPath.empty() && options.Inputs.size() > 1) return "--plot draws one FILE";
  if (options.Strum) {
    if (!options.Strings) return "--strum needs --instrument NAME|FILE";
    if (options.Summary || options.Notes || !options.PlotPath.empty() || options.Assist) {
      return "--strum goes with none of --summary, --notes, --plot and --assist";
    }
  }
  if (options.Strings && (options.Notes || !options.PlotPath.empty())) {
    return "--instrument goes with the block output, --summary and --live, not --notes or --plot";
  }
  return {};
}

}  // namespace

// On an error the options hold only what was read before it, so the caller has to look at Error
// first. A repeated option that takes a single value keeps the last one, while inputs add up in
// order.
ParsedOptions ParseOptions(int argc, const char* const* argv) {
  ParsedOptions parsed;
  bool options_ended = false;
  std::string held_string;  // resolved once the instrument is known, wherever it stands
  bool string_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // This test comes before the options so that, after "--", even a name such as --json is an
    // input. An empty argument does not start with a dash and is kept as an input too.
    if (options_ended || arg == "-" || !arg.starts_with("-")) {
      parsed.Options.Inputs.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--duration" || arg.starts_with("--duration=")) {
      parsed.Error = ApplyDuration(argc, argv, i, parsed.Options);
      if (!parsed.Error.empty()) return parsed;
    } else if (arg == "--device" || arg.starts_with("--device=")) {
      if (!OptionValue(argc, argv, i, parsed.Options.Device) || parsed.Options.Device.empty()) {
        parsed.Error = "--device needs the name or description of a recording source";
        return parsed;
      }
    } else if (arg == "--plot" || arg.starts_with("--plot=")) {
      parsed.Error = ApplyPlot(argc, argv, i, parsed.Options);
      if (!parsed.Error.empty()) return parsed;
    } else if (arg == "--instrument" || arg.starts_with("--instrument=")) {
      parsed.Error = ApplyInstrument(argc, argv, i, parsed.Options);
      if (!parsed.Error.empty()) return parsed;
    } else if (arg == "--string" || arg.starts_with("--string=")) {
      if (!OptionValue(argc, argv, i, held_string)) {
        parsed.Error = "--string needs the name of a string";
        return parsed;
      }
      // A flag of its own, because the value may be empty: "--string=" is then reported by
      // ResolveHeldString instead of passing for an option not given.
      string_given = true;
    } else if (TuningOptionKind(arg.substr(0, arg.find('='))) != TuningOption::None) {
      parsed.Error = ApplyTuning(argc, argv, i, parsed.Options);
      if (!parsed.Error.empty()) return parsed;
    } else if (!ApplyOption(arg, parsed.Options)) {
      // ApplyOption comes last in the chain, so what it does not know belongs to none of the
      // groups above either.
      parsed.Error = "unknown option '" + std::string(arg) + "'";
      return parsed;
    }
  }
  // These three need neither an input nor a sound combination, so both checks are skipped. The
  // walk has already ended by then: --help beside an unknown option still gives the error.
  if (parsed.Options.Help || parsed.Options.Version || parsed.Options.ListInstruments) {
    return parsed;
  }
  if (string_given) {
    parsed.Error = ResolveHeldString(held_string, parsed.Options);
    if (!parsed.Error.empty()) return parsed;
  }
  parsed.Error = CheckCombinations(parsed.Options);
  // A combination error is kept in preference to this one: "--device X" alone says that it goes
  // with --live, not that there is no input.
  if (parsed.Error.empty() && parsed.Options.Inputs.empty() && !parsed.Options.Live &&
      !parsed.Options.ListDevices) {
    parsed.Error = "no input given";
  }
  return parsed;
}

std::optional<PlotFormat> PlotFormatOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A slash after the last dot means that the dot belongs to a directory: "out.svg/plot" has no
  // extension, while "a.b.SVG" gives "SVG", lowered below.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return {};
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "svg") return PlotFormat::kSvg;
  if (extension == "png") return PlotFormat::kPng;
  return {};
}

std::string UsageText() {
  // The text starts as a std::string because two character pointers cannot be added. The limits it
  // quotes, such as 3 unread blocks or 2 cents, are plain text here and must be kept in step with
  // the code that applies them; the tuning options bring their own lines through
  // TuningOptionsUsage.
  return std::string("Usage: ") + kToolName +
         " [options] FILE...\n"
         "       " + kToolName + " --live [--duration SECONDS] [--changes] [--device NAME] [options]\n"
         "       " + kToolName + " --list-devices\n"
         "       " + kToolName + " --notes [options] FILE...\n"
         "       " + kToolName + " --plot OUT.svg|OUT.png [--notes] [options] FILE\n"
         "       " + kToolName + " --strum --instrument NAME|FILE [--live] [options] [FILE...]\n"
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
         "              a reading every block until interrupted (Ctrl-C, SIGTERM or SIGHUP end\n"
         "              it with status 0); on a terminal one line is redrawn in place, otherwise "
         "the\n"
         "              rows or JSON lines are written as each block is analysed; --summary\n"
         "              prints the summary of the recording at its end\n"
         "  --duration SECONDS\n"
         "              with --live: stop after SECONDS\n"
         "  --changes   a block's line only when it tells something new: another note (or\n"
         "              none, after 3 unread blocks), cents moved by 2 or more, or into or\n"
         "              out of in tune (within 2 cents); with --live on a terminal, each\n"
         "              change on a line of its own instead of one line redrawn\n"
         "  --device NAME|DESCRIPTION\n"
         "              with --live: record from that source instead of the default one\n"
         "  --list-devices\n"
         "              list the recording sources, one a line: name, description, native\n"
         "              rate, and \"default\" for the default one (tab-separated)\n"
         "  --notes     one line a held note instead of one a block: start and duration in\n"
         "              seconds, note with octave (C4 is middle C), median cents, spread\n"
         "              (10th to 90th percentile of the cents) and the share of its blocks\n"
         "              read; a note ends when another one is read or after 3 unread blocks,\n"
         "              and notes of fewer than 3 readings are left out; names and cents\n"
         "              follow the tuning options; with --json, one object a note\n"
         "  --plot OUT.svg|OUT.png\n"
         "              draw the steady readings of FILE against time into OUT: frequency\n"
         "              on a semitone grid (equal-tempered around --reference), and the\n"
         "              cents from the nearest note below it; with --assist the assisted\n"
         "              readings are drawn as hollow points\n"
         "  --strum     one line a strum of the open strings instead of one a block: its\n"
         "              time in seconds and every string's cents from its target, read\n"
         "              together from about a second of the strum; a string not heard has\n"
         "              none (\"-\" in the table, a \"?\" marks a reading of low confidence;\n"
         "              with --json \"Strings\" with \"String\", \"Cents\" (null when not\n"
         "              heard) and \"Confidence\", 0 to 1); a recording with no strum prints\n"
         "              no line\n"
         "  --instrument NAME|FILE\n"
         "              with --strum: the strings, a built-in instrument (guitar, bass,\n"
         "              violin, ...) or a file of strings, one a line as a note (\"D#3\") or\n"
         "              in Hz; the tuning options set the notes' targets\n"
         "\n"
         "Instruments, for files and --live:\n"
         "  --instrument NAME|FILE\n"
         "              match each steady reading to the nearest string of a built-in\n"
         "              instrument (see --list-instruments) or of FILE, one string a line\n"
         "              as a note (D#3, C4 is middle C) or in Hz, '#' starting a comment;\n"
         "              adds \"String\" and \"StringCents\" (cents from its target, one\n"
         "              decimal) to --json, a column to the table and a field to --live,\n"
         "              and \"StringGuide\" when the reading is more than 50 cents from it;\n"
         "              the tuning options below apply to strings written as notes\n"
         "  --string NAME\n"
         "              measure every reading from this string (its name, or its number\n"
         "              from 1), however far off: for tuning a slack string up\n"
         "  --list-instruments\n"
         "              print the built-in instruments with their strings and exit\n"
         "\n"
         "Tuning options, for files and --live:\n" +
         TuningOptionsUsage() +
         "  With any of them, --json adds \"TargetFrequency\" (the Hz of the note's target);\n"
         "  with --octave, \"Octave\" too. NoteName is ASCII (\"Bb\"); a scale whose size is not\n"
         "  12 or whose period is not 2/1 names its notes by degree, 1 being the tonic.\n"
         "\n"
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

std::string InstrumentListText() {
  std::string text;
  for (const Instrument& instrument : BuiltInInstruments()) {
    char name[32];
    // Names are padded to 22 columns so that the strings line up: "guitar" gets 16 spaces. A name
    // of 22 characters or more gets none, and one above 31 is cut to fit the buffer.
    std::snprintf(name, sizeof name, "%-22s", instrument.Name.c_str());
    text += name + StringsText(instrument) + "\n";
  }
  return text;
}

std::string VersionText() {
  // The licence notice is appended as it stands, so whether the text ends with a newline depends
  // on the notice.
  return std::string(kToolName) + " " + SONIMET_VERSION + "\n" + SONIMET_LICENSE_NOTICE;
}
