/*
 * Checks the two functions that append JSON text to a string. Strings are compared byte for byte
 * with the quoted form expected of them, and finite floats by reading the written text back with
 * strtof and asking for the same value. Each case starts from an empty string.
 */
#include "json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

std::string Quoted(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

TEST(AppendJsonString, EscapesWhatJsonForbidsAndRepairsBrokenUtf8) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // The replacement character in UTF-8. One stands for each bad byte, not for each broken
  // sequence: E2 82 cut by the end gives two.
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "tone.wav", "\"tone.wav\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {"other controls", std::string("\x01\x1F", 2), "\"\\u0001\\u001f\""},
      {"NUL", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"DEL and slash stay", "\x7F/", "\"\x7F/\""},
      {"two-, three- and four-byte UTF-8 stay", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8",
       "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8\""},
      {"stray continuation byte", "a\x80z", "\"a" + fffd + "z\""},
      {"byte that never starts UTF-8", "\xFF", "\"" + fffd + "\""},
      {"sequence cut by the end", "a\xE2\x82", "\"a" + fffd + fffd + "\""},
      {"overlong slash", "\xC0\xAF", "\"" + fffd + fffd + "\""},
      {"overlong three-byte", "\xE0\x80\xAF", "\"" + fffd + fffd + fffd + "\""},
      {"surrogate", "\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Quoted(c.in), c.out) << c.name;
}

TEST(AppendJsonFloat, ReadsBackToTheSameFloat) {
  // The neighbour just under 440 and the smallest and largest normal floats would read back
  // changed if too few digits were written.
  const float values[] = {0.0f,
                          440.0f,
                          439.994293f,
                          12.3115578f,
                          22050.0f,
                          1.0f / 3,
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(),
                          std::nextafter(440.0f, 0.0f)};
  for (const float value : values) {
    std::string text;
    AppendJsonFloat(text, value);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
  }
  // JSON has no number for NaN, so null is written in its place.
  std::string not_a_number;
  AppendJsonFloat(not_a_number, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(not_a_number, "null");
}

}  // namespace
