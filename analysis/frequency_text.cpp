#include "frequency_text.h"

#include <charconv>

// As "%.1f" formats in the "C" locale, whatever locale the program runs in: Qt sets the user's,
// which would show "440,0" under a German one.
std::string FrequencyText(float frequency) {
  char text[64];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text,
                                                 static_cast<double>(frequency),
                                                 std::chars_format::fixed, 1);
  return std::string(text, end.ptr);
}
