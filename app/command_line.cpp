/*
 * Turns the argument vector into a CommandLine and later lays its tuning options over a set of
 * settings. Parsing goes left to right and stops at the first error, which it returns as text in
 * Error; nothing is printed here. A tuning option is tried out while parsing but stored only as a
 * name and a value, so WithTuningOptions has to apply it again to the real settings. The usage and
 * version texts are likewise returned as strings.
 */
#include "command_line.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "sonimet_version.h"
#include "tuning_options.h"

namespace {

// Qt's own options, with one or two dashes: those that take the next argument as their value,
// and those that stand alone.
constexpr std::string_view kQtOptionsWithValue[] = {"platform",        "platformpluginpath",
                                                    "platformtheme",   "plugin",
                                                    "qwindowgeometry", "qwindowicon",
                                                    "qwindowtitle",    "display",
                                                    "geometry",        "style",
                                                    "stylesheet",      "session",
                                                    "title",           "name",
                                                    "qmljsdebugger"};
constexpr std::string_view kQtOptionsAlone[] = {"reverse", "widgetcount", "nograb", "dograb",
                                                "sync"};

bool Contains(const std::string_view* begin, const std::string_view* end, std::string_view name) {
  return std::find(begin, end, name) != end;
}

// The option's name without its dashes and without an "=value" part.
std::string_view BareName(std::string_view arg) {
  // The argument must begin with a dash, since one character is removed even when there is no
  // "--". Both "-style=x" and "--style" give "style"; without '=' find returns npos and substr
  // keeps the rest.
  arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
  return arg.substr(0, arg.find('='));
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Cut at the first '=', so "--name=5" and "--name 5" are looked up under the same name.
    const std::string_view option = arg.substr(0, arg.find('='));
    const TuningOption tuning = TuningOptionKind(option);
    // The flags are compared with the whole argument, so "--assist=1" does not match here.
    if (arg == "--assist") {
      line.Assist = true;
    } else if (arg == "--history") {
      line.History = true;
    } else if (tuning != TuningOption::None) {
      std::string_view value;
      if (tuning == TuningOption::WithValue) {
        // The name is shorter than the argument only when there was an '='. The value starts one
        // past it and may be empty, as in "--name=".
        if (option.size() < arg.size()) {
          value = arg.substr(option.size() + 1);
        } else if (i + 1 < argc) {
          // Advancing i here keeps the loop from reading the value as an argument of its own. The
          // next argument is taken even if it begins with a dash.
          value = argv[++i];
        } else {
          line.Error = "option '" + std::string(option) + "' needs a value";
          return line;
        }
      } else if (option.size() < arg.size()) {
        line.Error = "option '" + std::string(option) + "' takes no value";
        return line;
      }
      // Each option is tried alone on default settings that are then dropped, so a bad value is
      // reported now and no real settings are touched.
      TuningSettings scratch;
      line.Error = ApplyTuningOption(scratch, option, value);
      if (!line.Error.empty()) return line;
      line.TuningOptions.emplace_back(option, value);
    } else if (arg == "--help" || arg == "-h") {
      // Parsing goes on after help or version, so a bad argument further along still sets Error
      // beside Help.
      line.Help = true;
    } else if (arg == "--version") {
      line.Version = true;
    } else if (arg.size() > 1 && arg.starts_with("-") && arg != "--") {
      const std::string_view name = BareName(arg);
      if (Contains(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue), name)) {
        // With '=' the value is in this same argument and nothing is skipped. If the option comes
        // last, i moves past argc and the loop ends without an error.
        if (arg.find('=') == std::string_view::npos) ++i;  // its value follows
      } else if (!Contains(std::begin(kQtOptionsAlone), std::end(kQtOptionsAlone), name)) {
        line.Error = "unknown option '" + std::string(arg) + "'";
        return line;
      }
    } else {
      line.Error = "unexpected argument '" + std::string(arg) + "'";
      return line;
    }
  }
  // Reached only with Error empty, because each branch that sets a message returns at once.
  return line;
}

// Options are applied in the order given, each on the result of the one before, so a repeated
// option is applied last with its last value. Working on a copy means a failed option cannot leave
// half a change behind.
TuningSettings WithTuningOptions(TuningSettings settings, const CommandLine& line) {
  for (const auto& [name, value] : line.TuningOptions) {
    // Checked when read; a scale file changed since then leaves the setting as it was.
    TuningSettings changed = settings;
    if (ApplyTuningOption(changed, name, value).empty()) settings = std::move(changed);
  }
  return settings;
}

std::string CommandLineUsage() {
  // The std::string has to come first: two character pointers cannot be added with +.
  return std::string("Usage: ") + kProgramName +
         " [--assist] [--history] [TUNING OPTIONS]\n"
         "Shows the pitch of the sound at the default input: frequency, nearest note, cents.\n"
         "To tune a real instrument (a cello, violin, reed or organ, rich in harmonics),\n"
         "use --assist, or tick Assisted reading in the right-click menu, which keeps it.\n"
         "\n"
         "Options:\n"
         "  --assist    assisted reading: when the periods of a block are uneven, as with\n"
         "              harmonic-rich instruments (strings, reeds, organ), look at the block\n"
         "              again, centred, low-passed and with its crossings paired, and show a\n"
         "              steady reading found so; readings steady already are not changed\n"
         "  --history   also open the pitch history: a window of its own with the last 30 s\n"
         "              of readings as cents from the nearest note, the note held now and\n"
         "              the median and spread of its last 2 s\n"
         "\n"
         "Tuning options, for this run only (the window's context menu keeps its settings):\n" +
         TuningOptionsUsage() +
         "\n"
         "  -h, --help  show this help and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "Qt's own options (-platform, -style, -display ...) are passed to Qt.\n"
         "Exit status: 0 when the window was closed (or after --help, --version), 1 on a\n"
         "failure (no display, or an error shown in a box), 2 when the command line is wrong.\n";
}

std::string CommandLineVersion() {
  return std::string(kProgramName) + " " + SONIMET_VERSION + "\n" + SONIMET_LICENSE_NOTICE;
}
