// Real arithmetic with a 64-bit significand, done in integers: product, quotient and sum each
// rounded to nearest, ties to even, and explicit rounding to double and to float. The readings'
// last digit depends on these roundings, so they must not depend on the FPU, on long double, on
// excess precision or on the compiler's floating-point flags.
#pragma once

#include <bit>
#include <cstdint>

// value = (Negative ? -1 : +1) * Significand * 2^Exponent. The significand has its top bit set,
// or is 0 for zero. Infinities and NaNs are not represented; exponents are plain integers, so
// no result of these operations overflows or underflows.
struct ExtendedFloat {
  std::uint64_t Significand = 0;
  std::int32_t Exponent = 0;
  bool Negative = false;

  friend bool operator==(const ExtendedFloat&, const ExtendedFloat&) = default;
};

// ln 2, the nearest value with a 64-bit significand.
inline constexpr ExtendedFloat kExtendedLn2{0xB17217F7D1CF79ACu, -64, false};

constexpr ExtendedFloat ExtendedFromInteger(std::int64_t value) {
  if (value == 0) return {};
  const bool negative = value < 0;
  // Two's complement magnitude, right for the most negative value too.
  const std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  const int shift = std::countl_zero(magnitude);
  return {magnitude << shift, -shift, negative};
}
// Exact. The argument must be finite.
ExtendedFloat ExtendedFromDouble(double value);

ExtendedFloat ExtendedMultiply(const ExtendedFloat& a, const ExtendedFloat& b);
// b must not be zero.
ExtendedFloat ExtendedDivide(const ExtendedFloat& a, const ExtendedFloat& b);
ExtendedFloat ExtendedAdd(const ExtendedFloat& a, const ExtendedFloat& b);

// Nearest double / float, ties to even (the 64-bit value is rounded once more, as a store of an
// extended register would). Beyond the normal range the result is left to std::ldexp.
double ExtendedToDouble(const ExtendedFloat& value);
float ExtendedToFloat(const ExtendedFloat& value);
// Toward zero; saturates beyond the 64-bit range.
std::int64_t ExtendedTruncate(const ExtendedFloat& value);
// Toward minus infinity.
std::int64_t ExtendedFloor(const ExtendedFloat& value);
// a < b.
bool ExtendedLess(const ExtendedFloat& a, const ExtendedFloat& b);
// 2^x, for |x| below 2^31.
ExtendedFloat ExtendedExp2(const ExtendedFloat& x);

// The 128-bit integer primitives underneath: the compiler's unsigned __int128 where it has one,
// otherwise 32-bit pieces. Both give the same bits; tests build the portable path on purpose with
// SONIMET_PORTABLE_WIDE defined, and the cross builds run it where it is the only one.
