// The capture tests run against window-system objects: one application object for the whole run.
#include <gtest/gtest.h>

#include <QApplication>
#include "skip_aware.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // No display is needed; ctest sets the same, this covers a run by hand and test discovery.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return RunAllTestsSkipAware();
}
