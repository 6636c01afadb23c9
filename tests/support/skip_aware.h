// RUN_ALL_TESTS for programs ctest runs as a plain command: a run in which every test that ran was
// skipped answers kSkippedStatus, which those tests declare as SKIP_RETURN_CODE, so a skip shows
// as skipped and never as passed. A failure still answers 1.
#pragma once

#include <gtest/gtest.h>

inline constexpr int kSkippedStatus = 77;

inline int RunAllTestsSkipAware() {
  const int status = RUN_ALL_TESTS();
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (status == 0 && unit.test_to_run_count() > 0 &&
      unit.skipped_test_count() == unit.test_to_run_count()) {
    return kSkippedStatus;
  }
  return status;
}
