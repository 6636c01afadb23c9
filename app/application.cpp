#include "application.h"

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <exception>

#include "message_box.h"
#include "qt_message_box.h"

void ConfigureApplication(QApplication& application) {
  // No display name: Qt would append it to the window's caption, which must read as designed.
  QApplication::setApplicationName("sonimet");
  QApplication::setApplicationVersion(SONIMET_VERSION_SHORT);
  // The installed desktop entry, so that a Wayland desktop shows the window with its icon.
  QGuiApplication::setDesktopFileName(SONIMET_APP_ID);
  application.setStyle("Fusion");
  SetMessageBoxPresenter(MakeQtMessageBoxPresenter());

  // Arial's metric twin keeps the readouts inside their boxes; the dialog face of the design
  // becomes the nearest sans face at hand.
  QFont::insertSubstitutions("Arial", {"Liberation Sans", "Arimo"});
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
}

int RunGuarded(const std::function<void()>& steps) {
  try {
    steps();
    return kExitDone;
  } catch (const std::exception& error) {
    MessageBoxA(nullptr, error.what(), kApplicationTitle, MB_OK | MB_ICONERROR);
  } catch (...) {
    MessageBoxA(nullptr, "Unknown exception.", kApplicationTitle, MB_OK | MB_ICONERROR);
  }
  return kExitFailure;
}
