#include "frequency_text.h"

#include <cstdio>

std::string FrequencyText(float frequency) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(frequency));
  return text;
}
