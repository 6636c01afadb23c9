// For tests that need an event loop but no window system: devices post their messages as events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include "skip_aware.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RunAllTestsSkipAware();
}
