// Sonimet: a chromatic tuner for the default sound input.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

#include "application.h"
#include "main_window.h"

namespace {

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
  if (!DisplayAvailable()) {
    std::fputs("sonimet: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)\n",
               stderr);
    return 1;
  }
  QApplication application(argc, argv);
  ConfigureApplication(application);
  QApplication::setWindowIcon(QIcon(":/icons/sonimet.svg"));
  return RunGuarded([] {
    TForm1 form;
    Form1 = &form;
    form.show();
    QApplication::exec();
  });
}
