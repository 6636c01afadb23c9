#include "extended_float.h"

#include <bit>
#include <cmath>
#include <limits>

#if defined(__SIZEOF_INT128__) && !defined(SONIMET_PORTABLE_WIDE)
#define SONIMET_NATIVE_WIDE 1
#else
#define SONIMET_NATIVE_WIDE 0
#endif

namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// A 128-bit unsigned integer as two words.
struct Wide {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
};

#if SONIMET_NATIVE_WIDE
// GCC spells the type as an extension; the alias keeps -Wpedantic quiet.
__extension__ using U128 = unsigned __int128;

Wide MultiplyWide(std::uint64_t a, std::uint64_t b) {
  const U128 p = static_cast<U128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
}

// n / d with n.hi < d, so the quotient fits 64 bits.
std::uint64_t DivideWide(Wide n, std::uint64_t d, std::uint64_t& remainder) {
  const U128 wide = (static_cast<U128>(n.hi) << 64) | n.lo;
  remainder = static_cast<std::uint64_t>(wide % d);
  return static_cast<std::uint64_t>(wide / d);
}
#else
Wide MultiplyWide(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // The middle column: at most 3 * (2^32 - 1), no overflow.
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
}

// n / d with n.hi < d, one quotient bit at a time: the remainder stays below d, so with the bit
// shifted out on top it never needs more than 65 bits.
std::uint64_t DivideWide(Wide n, std::uint64_t d, std::uint64_t& remainder) {
  std::uint64_t r = n.hi, q = 0;
  for (int i = 63; i >= 0; --i) {
    const bool carry = (r >> 63) != 0;
    r = (r << 1) | ((n.lo >> i) & 1);
    q <<= 1;
    if (carry || r >= d) {
      r -= d;
      q |= 1;
    }
  }
  remainder = r;
  return q;
}
#endif

Wide ShiftLeft(Wide v, int s) {  // 0 <= s < 128
  if (s == 0) return v;
  if (s >= 64) return {v.lo << (s - 64), 0};
  return {(v.hi << s) | (v.lo >> (64 - s)), v.lo << s};
}

// Shifts right by s >= 0; bits shifted out set `sticky`.
Wide ShiftRightSticky(Wide v, int s, bool& sticky) {
  if (s == 0) return v;
  if (s >= 128) {
    sticky = sticky || v.hi != 0 || v.lo != 0;
    return {};
  }
  if (s >= 64) {
    const int t = s - 64;
    const std::uint64_t lost_lo = v.lo;
    const std::uint64_t lost_hi = t == 0 ? 0 : v.hi & ((std::uint64_t{1} << t) - 1);
    sticky = sticky || lost_lo != 0 || lost_hi != 0;
    return {0, t == 0 ? v.hi : v.hi >> t};
  }
  sticky = sticky || (v.lo & ((std::uint64_t{1} << s) - 1)) != 0;
  return {v.hi >> s, (v.lo >> s) | (v.hi << (64 - s))};
}

// Rounds v * 2^exponent, plus a positive tail below v's last bit when `sticky`, to a 64-bit
// significand: nearest, ties to even, a carry out of the significand moving the exponent up.
ExtendedFloat RoundWide(Wide v, std::int32_t exponent, bool sticky, bool negative) {
  if (v.hi == 0 && v.lo == 0) return {};
  const int shift = v.hi != 0 ? std::countl_zero(v.hi) : 64 + std::countl_zero(v.lo);
  v = ShiftLeft(v, shift);
  std::uint64_t significand = v.hi;
  exponent += 64 - shift;
  const bool above_half = v.lo > kTopBit || (v.lo == kTopBit && sticky);
  const bool tie = v.lo == kTopBit && !sticky;
  if (above_half || (tie && (significand & 1) != 0)) {
    if (++significand == 0) {
      significand = kTopBit;
      ++exponent;
    }
  }
  return {significand, exponent, negative};
}

bool IsZero(const ExtendedFloat& v) { return v.Significand == 0; }

bool MagnitudeBelow(const ExtendedFloat& a, const ExtendedFloat& b) {
  if (IsZero(a)) return !IsZero(b);
  if (IsZero(b)) return false;
  return a.Exponent != b.Exponent ? a.Exponent < b.Exponent : a.Significand < b.Significand;
}

// Rounds a 64-bit significand to `bits` bits, nearest, ties to even. Returns the new significand
// (below 2^bits) and moves `exponent` to match.
std::uint64_t RoundSignificand(std::uint64_t significand, int bits, std::int32_t& exponent) {
  const int drop = 64 - bits;
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  const std::uint64_t rest = significand & ((std::uint64_t{1} << drop) - 1);
  std::uint64_t kept = significand >> drop;
  exponent += drop;
  if (rest > half || (rest == half && (kept & 1) != 0)) {
    if (++kept == std::uint64_t{1} << bits) {
      kept >>= 1;
      ++exponent;
    }
  }
  return kept;
}

// Nearest Real (IEEE binary, Bits wide), ties to even: the significand rounded to Real's digits,
// then packed with its biased exponent; beyond the normal range left to std::ldexp.
template <typename Real, typename Bits>
Real RoundToBinary(const ExtendedFloat& value) {
  static_assert(sizeof(Real) == sizeof(Bits) && std::numeric_limits<Real>::is_iec559);
  constexpr int kDigits = std::numeric_limits<Real>::digits;          // 53, 24
  constexpr int kBias = std::numeric_limits<Real>::max_exponent - 1;  // 1023, 127
  constexpr int kFractionBits = kDigits - 1;
  if (IsZero(value)) return value.Negative ? -Real{0} : Real{0};
  std::int32_t exponent = value.Exponent;
  const std::uint64_t m = RoundSignificand(value.Significand, kDigits, exponent);  // m * 2^exponent
  const std::int64_t biased = std::int64_t{exponent} + kFractionBits + kBias;
  if (biased < 1 || biased > 2 * kBias) {
    const Real magnitude = std::ldexp(static_cast<Real>(m), exponent);
    return value.Negative ? -magnitude : magnitude;
  }
  const Bits sign = value.Negative ? Bits{1} << (8 * sizeof(Bits) - 1) : Bits{0};
  const Bits bits = sign | (static_cast<Bits>(biased) << kFractionBits) |
                    (static_cast<Bits>(m) & ((Bits{1} << kFractionBits) - 1));
  return std::bit_cast<Real>(bits);
}

}  // namespace


ExtendedFloat ExtendedFromDouble(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0 && fraction == 0) return {0, 0, negative};
  std::int32_t exponent = biased == 0 ? -1074 : biased - 1075;
  if (biased != 0) fraction |= std::uint64_t{1} << 52;
  const int shift = std::countl_zero(fraction);
  return {fraction << shift, exponent - shift, negative};
}

ExtendedFloat ExtendedMultiply(const ExtendedFloat& a, const ExtendedFloat& b) {
  const bool negative = a.Negative != b.Negative;
  if (IsZero(a) || IsZero(b)) return {0, 0, negative};
  return RoundWide(MultiplyWide(a.Significand, b.Significand), a.Exponent + b.Exponent, false,
                   negative);
}

ExtendedFloat ExtendedDivide(const ExtendedFloat& a, const ExtendedFloat& b) {
  const bool negative = a.Negative != b.Negative;
  if (IsZero(a) || IsZero(b)) return {0, 0, negative};
  // Scale the dividend so that the quotient has exactly 64 bits.
  const bool a_at_least_b = a.Significand >= b.Significand;
  const Wide n =
      a_at_least_b ? Wide{a.Significand >> 1, a.Significand << 63} : Wide{a.Significand, 0};
  const std::int32_t exponent = a.Exponent - b.Exponent - (a_at_least_b ? 63 : 64);
  std::uint64_t remainder = 0;
  const std::uint64_t q = DivideWide(n, b.Significand, remainder);
  // The remainder tells where the rest of the quotient lies against half a unit; an exact tie
  // cannot happen in a quotient of 64-bit significands, but it costs nothing to say it right.
  const std::uint64_t other = b.Significand - remainder;  // remainder < divisor
  Wide v{q, 0};
  bool sticky = false;
  if (remainder != 0) {
    if (remainder > other) {
      v.lo = kTopBit;
      sticky = true;
    } else if (remainder == other) {
      v.lo = kTopBit;
    } else {
      v.lo = 1;
    }
  }
  return RoundWide(v, exponent - 64, sticky, negative);
}

ExtendedFloat ExtendedAdd(const ExtendedFloat& a, const ExtendedFloat& b) {
  if (IsZero(a)) return IsZero(b) ? ExtendedFloat{0, 0, a.Negative && b.Negative} : b;
  if (IsZero(b)) return a;
  const bool swap = MagnitudeBelow(a, b);
  const ExtendedFloat& big = swap ? b : a;
  const ExtendedFloat& small = swap ? a : b;
  // Both significands at 2^63 times their value in units of 2^(big.Exponent - 63): one bit of
  // headroom for the carry of a sum, 63 guard bits below the significand.
  const Wide x{big.Significand >> 1, big.Significand << 63};
  bool sticky = false;
  const std::int64_t distance = std::int64_t{big.Exponent} - small.Exponent;
  const Wide y = ShiftRightSticky(Wide{small.Significand >> 1, small.Significand << 63},
                                  distance > 128 ? 128 : static_cast<int>(distance), sticky);
  const std::int32_t exponent = big.Exponent - 63;
  if (big.Negative == small.Negative) {
    const std::uint64_t lo = x.lo + y.lo;
    const Wide sum{x.hi + y.hi + (lo < x.lo ? 1u : 0u), lo};
    return RoundWide(sum, exponent, sticky, big.Negative);
  }
  // Difference. With a lost tail the exact value lies strictly between x - y - 1 and x - y, so
  // take x - y - 1 and keep the tail as sticky. A tail is lost only when small is below 2^-63 of
  // big, so no cancellation can bring that last bit near the rounding point.
  std::uint64_t lo = x.lo - y.lo;
  std::uint64_t hi = x.hi - y.hi - (x.lo < y.lo ? 1u : 0u);
  if (sticky) {
    if (lo == 0) --hi;
    --lo;
  }
  // Equal magnitudes leave zero, which RoundWide returns as +0, as round-to-nearest gives.
  return RoundWide(Wide{hi, lo}, exponent, sticky, big.Negative);
}

double ExtendedToDouble(const ExtendedFloat& value) {
  return RoundToBinary<double, std::uint64_t>(value);
}

float ExtendedToFloat(const ExtendedFloat& value) {
  return RoundToBinary<float, std::uint32_t>(value);
}

std::int64_t ExtendedTruncate(const ExtendedFloat& value) {
  if (IsZero(value) || value.Exponent <= -64) return 0;
  std::uint64_t magnitude;
  if (value.Exponent >= 0) {
    // The significand's top bit is set, so any left shift leaves the 64-bit range.
    magnitude = std::numeric_limits<std::uint64_t>::max();
  } else {
    magnitude = value.Significand >> -value.Exponent;
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (value.Negative) {
    return magnitude > kMax ? std::numeric_limits<std::int64_t>::min()
                            : -static_cast<std::int64_t>(magnitude);
  }
  return magnitude > kMax ? std::numeric_limits<std::int64_t>::max()
                          : static_cast<std::int64_t>(magnitude);
}

bool ExtendedLess(const ExtendedFloat& a, const ExtendedFloat& b) {
  const bool a_zero = a.Significand == 0, b_zero = b.Significand == 0;
  if (a_zero || b_zero) {
    if (a_zero && b_zero) return false;
    return a_zero ? !b.Negative : a.Negative;
  }
  if (a.Negative != b.Negative) return a.Negative;
  const bool magnitude_less = a.Exponent != b.Exponent ? a.Exponent < b.Exponent
                                                       : a.Significand < b.Significand;
  const bool same = a.Exponent == b.Exponent && a.Significand == b.Significand;
  return !same && (a.Negative ? !magnitude_less : magnitude_less);
}

std::int64_t ExtendedFloor(const ExtendedFloat& value) {
  const std::int64_t whole = ExtendedTruncate(value);
  if (value.Negative && !(ExtendedFromInteger(whole) == value)) return whole - 1;
  return whole;
}

ExtendedFloat ExtendedExp2(const ExtendedFloat& x) {
  // 2^x = 2^n e^(y ln 2) with n = floor(x), 0 <= y < 1; the series's terms fall below 2^-70 by
  // the 25th.
  const std::int64_t n = ExtendedFloor(x);
  const ExtendedFloat z =
      ExtendedMultiply(ExtendedAdd(x, ExtendedFromInteger(-n)), kExtendedLn2);
  ExtendedFloat sum = ExtendedFromInteger(1);
  ExtendedFloat term = ExtendedFromInteger(1);
  for (int i = 1; i <= 25 && term.Significand != 0; ++i) {
    term = ExtendedDivide(ExtendedMultiply(term, z), ExtendedFromInteger(i));
    sum = ExtendedAdd(sum, term);
  }
  sum.Exponent += static_cast<std::int32_t>(n);
  return sum;
}
