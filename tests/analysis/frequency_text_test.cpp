#include "frequency_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "comma_locale.h"

TEST(FrequencyText, OneDecimalNoUnit) {
  struct Case { float hz; const char* text; };
  const Case cases[] = {{0.0f, "0.0"}, {440.0f, "440.0"}, {428.4f, "428.4"},
                        {22050.0f, "22050.0"}, {15.0f, "15.0"}, {439.95f, "440.0"}};
  for (const auto& c : cases) EXPECT_EQ(FrequencyText(c.hz), c.text) << c.hz;
}

// Ties and far ends round as "%.1f" rounds them in the "C" locale, digit for digit.
TEST(FrequencyText, RoundsAsTheCLocalesOneDecimal) {
  const float cases[] = {0.25f, 0.75f, 0.05f, 1.45f, 261.625f, 439.95f, 22049.95f, 1e-30f,
                         std::numeric_limits<float>::max(), -0.04f};
  for (float hz : cases) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.1f", static_cast<double>(hz));
    EXPECT_EQ(FrequencyText(hz), expected) << hz;
  }
}

// Under a German locale the C library writes "440,0"; the readout must not.
TEST(FrequencyText, KeepsTheDecimalPointUnderACommaLocale) {
  CommaLocale german;
  if (!german.Active()) GTEST_SKIP() << "no German locale (de_DE.UTF-8) to test under";
  EXPECT_EQ(FrequencyText(440.0f), "440.0");
  EXPECT_EQ(FrequencyText(428.4f), "428.4");
}
