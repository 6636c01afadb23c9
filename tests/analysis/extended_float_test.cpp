/*
 * Checks the arithmetic, conversions, ordering and powers of two of a software floating-point
 * number held as a sign, a 64-bit significand and a power-of-two exponent. The tests are tables:
 * each row is built by the short helpers, goes through the operation under test and is compared
 * with a result worked out by hand. Many expected values are written as raw parts, so an error in
 * the last bit shows. Operands often come from the integer conversion, so a fault there can make
 * several tests fail at once; the conversion test is the one to read first.
 */
#include "extended_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

// Failures show the parts, in hex.
void PrintTo(const ExtendedFloat& v, std::ostream* os) {
  // The longest text is a minus sign, 0x, 16 hex digits, the five characters before the exponent
  // and an 11-character exponent: 35 characters and the terminator, which fits.
  char text[64];
  // The casts give the variadic call exactly the types that %llx and %d expect, whatever the
  // fixed-width types are on the platform.
  std::snprintf(text, sizeof text, "%s0x%016llx * 2^%d", v.Negative ? "-" : "",
                static_cast<unsigned long long>(v.Significand), static_cast<int>(v.Exponent));
  *os << text;
}

namespace {

// With exponent -63 this is 1.0, since 2^63 * 2^-63 = 1.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;  // significand of a power of two
constexpr std::uint64_t kAll = ~std::uint64_t{0};       // largest significand

// Stores the parts as given, without normalising. Nonzero rows therefore pass a significand with
// its top bit set, and zero is written with significand 0 and exponent 0.
ExtendedFloat X(std::uint64_t significand, std::int32_t exponent, bool negative = false) {
  return {significand, exponent, negative};
}
// The result is normalised: I(3) has significand 0xC000000000000000 and exponent -62.
ExtendedFloat I(std::int64_t value) { return ExtendedFromInteger(value); }
// Works on its own copy, so constants such as one can be negated inside a table and reused in
// later rows.
ExtendedFloat Neg(ExtendedFloat v) {
  v.Negative = !v.Negative;
  return v;
}

struct BinaryCase {
  const char* name;
  ExtendedFloat a, b, expected;
};

TEST(ExtendedFloat, MultiplyRoundsToNearestEven) {
  // In the last row the operand exponents add up to exactly -2^31, the lowest 32-bit value, before
  // the product's own shift of 63 is added.
  const BinaryCase cases[] = {
      {"exact", I(3), I(5), I(15)},
      {"signs", I(-3), I(5), I(-15)},
      {"zero keeps the sign", I(0), I(-5), X(0, 0, true)},
      // (2^63 + 3) * 1.5 = 3 * 2^62 + 4.5 units: a tie, the even neighbour is below.
      {"tie to even, down", X(kTop + 3, -63), X(0xC000000000000000u, -63),
       X(0xC000000000000004u, -63)},
      // (2^63 + 1) * 1.5 = 3 * 2^62 + 1.5 units: a tie, the even neighbour is above.
      {"tie to even, up", X(kTop + 1, -63), X(0xC000000000000000u, -63),
       X(0xC000000000000002u, -63)},
      // (2^64 - 1)^2 = 2^128 - 2^65 + 1: the tail is a single low bit.
      {"largest significands", X(kAll, 0), X(kAll, 0), X(kAll - 1, 64)},
      // (2^33 - 1)(2^33 + 1) = 2^66 - 1: 66 ones round up out of the significand.
      {"carry out of the significand", I((std::int64_t{1} << 33) - 1),
       I((std::int64_t{1} << 33) + 1), X(kTop, 3)},
      {"smallest exponents", X(kTop, -(1 << 30)), X(kTop, -(1 << 30)),
       X(kTop, 63 - (1 << 30) - (1 << 30))},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtendedMultiply(c.a, c.b), c.expected) << c.name;
}

// The name leaves out ties because a quotient cannot be one: it would need 65 significant bits
// ending in 1, and multiplying that back by the divisor gives a dividend too wide for 64 bits.
TEST(ExtendedFloat, DivideRoundsToNearest) {
  const BinaryCase cases[] = {
      {"exact", I(15), I(5), I(3)},
      {"exact, block frequency", I(35 * 44100), I(3500), I(441)},
      {"signs", I(-15), I(5), I(-3)},
      // 1/3 = 0.0101...: the bits after the significand are 1010..., above half.
      {"one third rounds up", I(1), I(3), X(0xAAAAAAAAAAAAAAABu, -65)},
      {"two thirds rounds up", I(2), I(3), X(0xAAAAAAAAAAAAAAABu, -64)},
      // 2^70 / 110 = 0x94F2094F2094F209 remainder 34, below half of 110.
      {"1/110 rounds down", I(1), I(110), X(0x94F2094F2094F209u, -70)},
      {"largest by smallest significand", X(kAll, 0), X(kTop, 0), X(kAll, -63)},
      // 2^63 / (2^64 - 1) = 2^-1 (1 + 2^-64 + ...): just above half a unit.
      {"smallest by largest significand", X(kTop, 0), X(kAll, 0), X(kTop + 1, -64)},
      {"zero dividend", I(0), I(7), I(0)},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtendedDivide(c.a, c.b), c.expected) << c.name;
}

TEST(ExtendedFloat, AddRoundsToNearestEven) {
  const ExtendedFloat one = X(kTop, -63);
  const ExtendedFloat tiny = X(kTop, -200);  // 2^-137 below one
  // In the row with exponents 2^30 and -2^30 the difference is 2^31, one more than a 32-bit signed
  // integer holds, so the alignment shift must not be computed in that width.
  const BinaryCase cases[] = {
      {"exact", I(1), I(1), I(2)},
      {"zero is neutral", I(0), I(-7), I(-7)},
      {"opposites cancel to +0", I(7), I(-7), I(0)},
      {"carry out of the significand", X(kAll, 0), I(1), X(kTop, 1)},
      // 2^64 - 1/2: a tie between the odd 2^64 - 1 and the even 2^64.
      {"tie to even, carries out", X(kAll, 0), X(kTop, -64), X(kTop, 1)},
      // 2^64 - 3/2: a tie between the even 2^64 - 2 and the odd 2^64 - 1.
      {"tie to even, stays", X(kAll - 1, 0), X(kTop, -64), X(kAll - 1, 0)},
      {"cancellation to the last bit", X(kTop + 1, -63), Neg(one), X(kTop, -126)},
      {"cancellation across a binade", one, Neg(X(kAll, -64)), X(kTop, -127)},
      {"far below one, added", one, tiny, one},
      {"far below one, taken away", one, Neg(tiny), one},
      // 1 + 2^-64 + 2^-127: the 2^-127 is shifted out, and it alone makes this more than a tie.
      {"lost tail breaks a tie upward", one, X(kTop + 1, -127), X(kTop + 1, -63)},
      // (1 + 2^-62) - (2^-64 + 2^-127) lies just below the tie at 1 + 2^-63 + 2^-64.
      {"lost tail breaks a tie downward", X(kTop + 2, -63), Neg(X(kTop + 1, -127)),
       X(kTop + 1, -63)},
      {"exponents too far apart to subtract", X(kTop, 1 << 30), X(kTop, -(1 << 30)),
       X(kTop, 1 << 30)},
      {"both negative", I(-48), I(-12), I(-60)},
      {"smaller negative", I(48), I(-50), I(-2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtendedAdd(c.a, c.b), c.expected) << c.name;
    // Order must not affect sum, sign or rounding. Swapping also runs each row with the larger
    // operand second.
    EXPECT_EQ(ExtendedAdd(c.b, c.a), c.expected) << c.name << ", swapped";
  }
}

TEST(ExtendedFloat, RoundsToDoubleAndFloatToNearestEven) {
  struct Case {
    const char* name;
    ExtendedFloat value;
    double as_double;
    float as_float;
  };
  const double ulp1 = std::numeric_limits<double>::epsilon();  // 2^-52
  const float ulp1f = std::numeric_limits<float>::epsilon();   // 2^-23
  // A double keeps 53 of the 64 bits, so 2^11 is its last unit and 2^10 is half of it; for a
  // float's 24 bits the half is 2^39. Thus kTop + (3 << 10) lies 1.5 units above one and goes to
  // the even 2 units, while kTop + (1 << 10) goes back to one. Values too large for a float become
  // infinity, those far too small become zero.
  const Case cases[] = {
      {"exact", I(441), 441.0, 441.0f},
      {"zero", I(0), 0.0, 0.0f},
      {"negative", I(-3), -3.0, -3.0f},
      {"double tie, even below", X(kTop + (1u << 10), -63), 1.0, 1.0f},
      {"double tie, even above", X(kTop + (3u << 10), -63), 1.0 + 2 * ulp1, 1.0f},
      {"just above a double tie", X(kTop + (1u << 10) + 1, -63), 1.0 + ulp1, 1.0f},
      {"float tie, even below", X(kTop + (std::uint64_t{1} << 39), -63), 1.0 + 0x1p-24, 1.0f},
      {"float tie, even above", X(kTop + (std::uint64_t{3} << 39), -63), 1.0 + 0x3p-24,
       1.0f + 2 * ulp1f},
      {"carry out of both", X(kAll, -63), 2.0, 2.0f},
      {"negative tie", X(kTop + (3u << 10), -63, true), -(1.0 + 2 * ulp1), -1.0f},
      {"largest double", ExtendedFromDouble(std::numeric_limits<double>::max()),
       std::numeric_limits<double>::max(), std::numeric_limits<float>::infinity()},
      {"smallest normal double", ExtendedFromDouble(std::numeric_limits<double>::min()),
       std::numeric_limits<double>::min(), 0.0f},
      {"smallest subnormal double", ExtendedFromDouble(std::numeric_limits<double>::denorm_min()),
       std::numeric_limits<double>::denorm_min(), 0.0f},
      {"largest float", ExtendedFromDouble(double{std::numeric_limits<float>::max()}),
       double{std::numeric_limits<float>::max()}, std::numeric_limits<float>::max()},
      {"smallest normal float", ExtendedFromDouble(double{std::numeric_limits<float>::min()}),
       double{std::numeric_limits<float>::min()}, std::numeric_limits<float>::min()},
  };
  for (const auto& c : cases) {
    // Compared for exact equality, because a tolerance would hide a tie rounded the wrong way.
    EXPECT_EQ(ExtendedToDouble(c.value), c.as_double) << c.name;
    EXPECT_EQ(ExtendedToFloat(c.value), c.as_float) << c.name;
  }
}

TEST(ExtendedFloat, ConvertsFromIntegersAndDoublesExactly) {
  struct Case {
    const char* name;
    ExtendedFloat got, expected;
  };
  // The most negative integer has magnitude 2^63, which a signed 64-bit value cannot hold, so it
  // cannot simply be negated first. The subnormal is normalised like other values: 2^-1074 becomes
  // 2^63 * 2^-1137.
  const Case cases[] = {
      {"one", I(1), X(kTop, -63)},
      {"most negative integer", I(std::numeric_limits<std::int64_t>::min()), X(kTop, 0, true)},
      {"largest integer", I(std::numeric_limits<std::int64_t>::max()), X(kAll - 1, -1)},
      {"one as double", ExtendedFromDouble(1.0), X(kTop, -63)},
      {"three quarters", ExtendedFromDouble(-0.75), X(0xC000000000000000u, -64, true)},
      {"subnormal", ExtendedFromDouble(std::numeric_limits<double>::denorm_min()),
       X(kTop, -1074 - 63)},
      {"negative zero", ExtendedFromDouble(-0.0), X(0, 0, true)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(ExtendedFloat, TruncatesTowardZeroAndSaturates) {
  struct Case {
    ExtendedFloat value;
    std::int64_t expected;
  };
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // 7199.999999999 must give 7199, so nothing is rounded on the way. 2^63 - 1/2 truncates to the
  // largest integer without saturating; 2^63 is the first value that saturates.
  const Case cases[] = {
      {ExtendedFromDouble(7199.999999999), 7199},
      {ExtendedFromDouble(-2.5), -2},
      {ExtendedFromDouble(0.99), 0},
      {X(kTop, -200), 0},
      {X(kAll, -1), kMax},       // 2^63 - 1/2
      {X(kTop, 0), kMax},        // 2^63: beyond the range
      {X(kTop, 0, true), kMin},  // -2^63: just in range
      {X(kTop, 100, true), kMin},
  };
  // These rows have no names, so a failure is identified by the value itself, printed through
  // PrintTo.
  for (const auto& c : cases)
    EXPECT_EQ(ExtendedTruncate(c.value), c.expected) << testing::PrintToString(c.value);
}

TEST(ExtendedFloat, FloorsTowardMinusInfinity) {
  struct Case {
    ExtendedFloat value;
    std::int64_t expected;
  };
  // Floor differs from truncation only for negative values with a fraction: -2.5 gives -3, not -2,
  // while -3 stays. The last row is -(1 - 2^-64), whose whole part is 0, yet it must still go down
  // to -1.
  const Case cases[] = {
      {ExtendedFromDouble(2.5), 2},   {ExtendedFromDouble(-2.5), -3}, {I(-3), -3},
      {ExtendedFromDouble(-0.25), -1}, {ExtendedFromDouble(0.25), 0}, {I(0), 0},
      {X(kAll, -64, true), -1},  // just above -1
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExtendedFloor(c.value), c.expected) << testing::PrintToString(c.value);
}

TEST(ExtendedFloat, OrdersBySignExponentAndSignificand) {
  struct Case {
    ExtendedFloat a, b;
    bool less;
  };
  // Zero needs its own treatment: held with exponent 0, it would rank above one, whose exponent is
  // -63, if exponents alone decided. For two negatives the order of magnitudes is reversed, as the
  // last row shows with -1 below -(1 - 2^-64).
  const Case cases[] = {
      {I(1), I(2), true},           {I(2), I(1), false},     {I(2), I(2), false},
      {I(-2), I(-1), true},         {I(-1), I(-2), false},   {I(-1), I(1), true},
      {I(0), I(1), true},           {I(0), I(-1), false},    {I(-1), I(0), true},
      {I(0), I(0), false},          {I(3), I(2), false},  // same exponent, larger significand
      {X(kAll, -64), I(1), true},   {X(kTop, -63, true), X(kAll, -64, true), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtendedLess(c.a, c.b), c.less)
        << testing::PrintToString(c.a) << " < " << testing::PrintToString(c.b);
  }
}

// Whole powers are exact; the others agree with the double to its last bits.
TEST(ExtendedFloat, PowersOfTwo) {
  // 2^k is kTop * 2^(k - 63), so whole powers must match to the last bit, including negative k.
  for (const int k : {-40, -3, -1, 0, 1, 10, 62}) {
    EXPECT_EQ(ExtendedExp2(I(k)), X(kTop, k - 63)) << k;
  }
  for (const double x : {0.5, 1.0 / 12, 7.0 / 12, -0.75, 3.25, -10.1}) {
    // The tolerance scales with the result, about 9.5e-15 for 2^3.25 but 9e-19 for 2^-10.1, where
    // a fixed one would be far too loose. It also leaves room for the library's exp2 being off in
    // its last bits.
    EXPECT_NEAR(ExtendedToDouble(ExtendedExp2(ExtendedFromDouble(x))), std::exp2(x),
                std::exp2(x) * 1e-15)
        << x;
  }
}

}  // namespace
