// A number as a user writes one by hand: digits with at most one point. strtod and from_chars
// alone would also take a sign, an exponent, hexadecimal ("0x10"), "inf" and "nan", none of which
// a user means by a frequency or a duration.
#pragma once

#include <string_view>

inline bool IsPlainDecimal(std::string_view text) {
  bool digits = false, point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}
