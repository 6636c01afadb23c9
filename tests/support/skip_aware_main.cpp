// main() for test programs without Qt that ctest runs as a plain command.
#include "skip_aware.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RunAllTestsSkipAware();
}
