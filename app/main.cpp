// Sonimet: a chromatic tuner for the default sound input.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

#include "application.h"
#include "command_line.h"
#include "main_window.h"

namespace {

constexpr int kExitUsage = 2;

// Without a display Qt aborts with a core dump; say what is missing and leave quietly instead.
bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before the application object: help and version need no display.
  const CommandLine line = ParseCommandLine(argc, argv);
  if (!line.Error.empty()) {
    std::fprintf(stderr, "%s: %s (try '%s --help')\n", kProgramName, line.Error.c_str(),
                 kProgramName);
    return kExitUsage;
  }
  if (line.Help || line.Version) {
    std::fputs((line.Help ? CommandLineUsage() : CommandLineVersion()).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!DisplayAvailable()) {
    std::fputs("sonimet: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)\n",
               stderr);
    return 1;
  }
  QApplication application(argc, argv);
  ConfigureApplication(application);
  QApplication::setWindowIcon(QIcon(":/icons/sonimet.svg"));
  return RunGuarded([&line] {
    TForm1 form;
    Form1 = &form;
    form.SetAssistedReading(line.Assist);
    form.show();
    QApplication::exec();
  });
}
