#include "command_line.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "sonimet_version.h"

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
  arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
  return arg.substr(0, arg.find('='));
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--assist") {
      line.Assist = true;
    } else if (arg == "--help" || arg == "-h") {
      line.Help = true;
    } else if (arg == "--version") {
      line.Version = true;
    } else if (arg.size() > 1 && arg.starts_with("-") && arg != "--") {
      const std::string_view name = BareName(arg);
      if (Contains(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue), name)) {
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
  return line;
}

std::string CommandLineUsage() {
  return std::string("Usage: ") + kProgramName +
         " [--assist]\n"
         "Shows the pitch of the sound at the default input: frequency, nearest note, cents.\n"
         "\n"
         "Options:\n"
         "  --assist    assisted reading: when the periods of a block are uneven, as with\n"
         "              harmonic-rich instruments (strings, reeds, organ), look at the block\n"
         "              again, centred, low-passed and with its crossings paired, and show a\n"
         "              steady reading found so; readings steady already are not changed\n"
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
