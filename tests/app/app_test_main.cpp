// The window tests need one application object, set up as the program sets up its own.
#include <gtest/gtest.h>

#include <QApplication>

#include "application.h"
#include "skip_aware.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests at build time has no display; a run under X11 sets the platform itself.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ConfigureApplication(application);
  return RunAllTestsSkipAware();
}
