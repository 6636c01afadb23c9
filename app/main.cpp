// Sonimet: a chromatic tuner for the default sound input.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_settings.h"
#include "application.h"
#include "command_line.h"
#include "end_signals.h"
#include "main_window.h"

namespace {

// What tells Qt where to show the window.
constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Without a display Qt aborts with a core dump; say what is missing and leave quietly instead.
bool DisplayAvailable() {
  for (const char* name : kDisplayVariables) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// When the X server destroys the window at another client's request (xdotool windowclose, a
// window manager's kill), Qt is told nothing it acts on and would run on without a window,
// still recording. The form is closed as its close box would close it.
class ForeignDestroyWatch : public QAbstractNativeEventFilter {
 public:
  explicit ForeignDestroyWatch(TForm1& form) : form_(form) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (destroyed->window != form_.internalWinId()) return false;
    // Not from inside Qt's dispatch of the event.
    QMetaObject::invokeMethod(&form_, [this] { form_.close(); }, Qt::QueuedConnection);
    return false;
  }

 private:
  TForm1& form_;
};

// A display that is named but cannot be reached (no X server at DISPLAY, no Wayland compositor)
// makes Qt give up with a fatal message and abort() while the application object is made. That
// is the same failure as no display at all: one line, exit status 1, no core dump.
QtMessageHandler qt_handler = nullptr;

void NoPlatformIsNoDisplay(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type != QtFatalMsg) {
    qt_handler(type, context, message);
    return;
  }
  // Qt's own message advises reinstalling, which does not help: name what was tried instead.
  std::string named;
  for (const char* name : kDisplayVariables) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    named += std::string(named.empty() ? "" : ", ") + name + "=" + value;
  }
  std::fprintf(stderr, "%s: no display to show the window on (none reached: %s)\n", kProgramName,
               named.c_str());
  std::_Exit(kExitFailure);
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
    return std::fflush(stdout) == 0 ? kExitDone : kExitFailure;
  }
  if (!DisplayAvailable()) {
    std::fputs("sonimet: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)\n",
               stderr);
    return kExitFailure;
  }
  qt_handler = qInstallMessageHandler(NoPlatformIsNoDisplay);
  QApplication application(argc, argv);
  qInstallMessageHandler(qt_handler);
  ConfigureApplication(application);
  QApplication::setWindowIcon(QIcon(":/icons/sonimet.svg"));
  return RunGuarded([&line] {
    TForm1 form;
    Form1 = &form;
    // Options given on the command line hold for this run; what is kept stays as it was.
    std::vector<std::string> fallbacks;
    const AppSettings kept = LoadSettings(&fallbacks);
    for (const std::string& fallback : fallbacks) {
      std::fprintf(stderr, "%s: settings: %s\n", kProgramName, fallback.c_str());
    }
    AppSettings in_use = kept;
    in_use.Tuning = WithTuningOptions(kept.Tuning, line);
    if (line.Assist) in_use.Assisted = true;
    form.UseSettings(kept, in_use);
    form.SetSettingsSaver(SaveSettings);
    ForeignDestroyWatch watch(form);
    QApplication::instance()->installNativeEventFilter(&watch);
    // Every window closes, an open box too, so that the loop ends whatever it was doing.
    const EndSignalWatch ending([&form] {
      QApplication::closeAllWindows();
      form.close();
      QApplication::exit(kExitDone);
    });
    form.show();
    // Once the window is up, so that the box has its owner on screen.
    QMetaObject::invokeMethod(
        &form, [&form, fallbacks] { form.TellSettingsFallbacks(fallbacks); },
        Qt::QueuedConnection);
    if (line.History) {
      form.ShowPitchHistory();
      form.activateWindow();  // the tuner's access keys stay at hand
    }
    QApplication::exec();
  });
}
