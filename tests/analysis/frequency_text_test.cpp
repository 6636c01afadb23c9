#include "frequency_text.h"

#include <gtest/gtest.h>

TEST(FrequencyText, OneDecimalNoUnit) {
  struct Case { float hz; const char* text; };
  const Case cases[] = {{0.0f, "0.0"}, {440.0f, "440.0"}, {428.4f, "428.4"},
                        {22050.0f, "22050.0"}, {15.0f, "15.0"}, {439.95f, "440.0"}};
  for (const auto& c : cases) EXPECT_EQ(FrequencyText(c.hz), c.text) << c.hz;
}
