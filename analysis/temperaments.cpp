#include "temperaments.h"

#include <array>

namespace {

// log2 3 and log2 5, each the nearest value with a 64-bit significand.
constexpr ExtendedFloat kLog2Of3{0xCAE00D1CFDEB43D0u, -63, false};
constexpr ExtendedFloat kLog2Of5{0x949A784BCD1B8AFEu, -62, false};

// A note of a temperament: n/d times 2^(q x), x the temperament's fraction of a comma or a
// fifth in octaves.
struct Degree {
  std::int64_t Numerator, Denominator;
  int Q;
};
using Table = std::array<Degree, 12>;

// From C to B.
constexpr Table kPythagorean = {{{1, 1, 0}, {2187, 2048, 0}, {9, 8, 0}, {32, 27, 0},
                                 {81, 64, 0}, {4, 3, 0}, {729, 512, 0}, {3, 2, 0},
                                 {6561, 4096, 0}, {27, 16, 0}, {16, 9, 0}, {243, 128, 0}}};
constexpr Table kJust = {{{1, 1, 0}, {16, 15, 0}, {9, 8, 0}, {6, 5, 0}, {5, 4, 0}, {4, 3, 0},
                          {45, 32, 0}, {3, 2, 0}, {8, 5, 0}, {5, 3, 0}, {9, 5, 0}, {15, 8, 0}}};
// Fifths of 5^(1/4), from E flat to G sharp; q counts them.
constexpr Table kMeantone = {{{1, 1, 0}, {5, 16, 3}, {1, 2, 2}, {4, 1, -3}, {5, 4, 0}, {2, 1, -1},
                              {5, 8, 2}, {1, 1, 1}, {25, 16, 0}, {1, 2, 3}, {4, 1, -2},
                              {5, 4, 1}}};
// C-G-D-A and B-F# narrowed by a quarter Pythagorean comma: q counts quarter octaves.
constexpr Table kWerckmeister3 = {{{1, 1, 0}, {256, 243, 0}, {64, 81, 2}, {32, 27, 0},
                                   {256, 243, 1}, {4, 3, 0}, {1024, 729, 0}, {8, 9, 3},
                                   {128, 81, 0}, {1024, 729, 1}, {16, 9, 0}, {128, 81, 1}}};
// C-G-D-A-E in four meantone fifths, so C-E is a pure third; the rest pure.
constexpr Table kKirnberger3 = {{{1, 1, 0}, {256, 243, 0}, {1, 2, 2}, {32, 27, 0}, {5, 4, 0},
                                 {4, 3, 0}, {45, 32, 0}, {1, 1, 1}, {128, 81, 0}, {1, 2, 3},
                                 {16, 9, 0}, {15, 8, 0}}};
// F-C-G-D-A-E-B narrowed by a sixth of the Pythagorean comma each; q counts sixths.
constexpr Table kVallotti = {{{1, 1, 0}, {256, 243, 1}, {9, 8, -2}, {32, 27, 1}, {81, 64, -4},
                              {4, 3, 1}, {729, 512, -5}, {3, 2, -1}, {128, 81, 1}, {27, 16, -3},
                              {16, 9, 1}, {243, 128, -5}}};

ExtendedFloat Integer(std::int64_t value) { return ExtendedFromInteger(value); }

ExtendedFloat Ratio(std::int64_t numerator, std::int64_t denominator) {
  return ExtendedDivide(Integer(numerator), Integer(denominator));
}

ScaleRatios FromTable(const Table& table, const ExtendedFloat& x) {
  ScaleRatios scale;
  scale.Period = Integer(2);
  for (const Degree& degree : table) {
    ExtendedFloat ratio = Ratio(degree.Numerator, degree.Denominator);
    if (degree.Q != 0) ratio = ExtendedMultiply(ratio, ExtendedExp2(ExtendedMultiply(Integer(degree.Q), x)));
    scale.Ratios.push_back(ratio);
  }
  return scale;
}

ScaleRatios FromScala(const Scale& scale) {
  ScaleRatios ratios;
  ratios.Ratios.push_back(Integer(1));
  for (std::size_t i = 0; i + 1 < scale.Pitches.size(); ++i) {
    ratios.Ratios.push_back(PitchRatio(scale.Pitches[i]));
  }
  const ScalePitch& period = scale.Pitches.back();
  ratios.Period = PitchRatio(period);
  ratios.OctavePeriod = ratios.Period == Integer(2);
  return ratios;
}

ExtendedFloat QuarterOfLog2Of5() { return ExtendedDivide(kLog2Of5, Integer(4)); }

ScaleRatios EqualRatios() {
  ScaleRatios scale;
  scale.Period = Integer(2);
  for (int s = 0; s < 12; ++s) scale.Ratios.push_back(ExtendedExp2(Ratio(s, 12)));
  return scale;
}

constexpr std::array<TemperamentFacts, 8> kTemperaments = {{
    {Temperament::Equal, "equal", "", "&Equal", "equal", EqualRatios},
    {Temperament::Pythagorean, "pythagorean", "", "&Pythagorean", "Pythagorean",
     [] { return FromTable(kPythagorean, {}); }},
    {Temperament::Meantone, "meantone", "quarter-comma", "&Quarter-comma meantone", "meantone",
     [] { return FromTable(kMeantone, QuarterOfLog2Of5()); }},
    {Temperament::Werckmeister3, "werckmeister3", "", "&Werckmeister III", "Werckmeister III",
     [] { return FromTable(kWerckmeister3, Ratio(1, 4)); }},
    {Temperament::Kirnberger3, "kirnberger3", "", "&Kirnberger III", "Kirnberger III",
     [] { return FromTable(kKirnberger3, QuarterOfLog2Of5()); }},
    {Temperament::Vallotti, "vallotti", "", "&Vallotti", "Vallotti",
     [] {
       // log2 of the Pythagorean comma 3^12 / 2^19, a sixth of it.
       const ExtendedFloat comma =
           ExtendedAdd(ExtendedMultiply(Integer(12), kLog2Of3), Integer(-19));
       return FromTable(kVallotti, ExtendedDivide(comma, Integer(6)));
     }},
    {Temperament::Just, "just", "5-limit", "&Just intonation (5-limit)", "just",
     [] { return FromTable(kJust, {}); }},
    {Temperament::Scala, "scala", "", "&Scala file...", "", nullptr},
}};

// A value of Temperament without its row, or rows out of order, would name, save or tune one
// temperament as another.
constexpr bool OneRowEachInOrder() {
  for (std::size_t i = 0; i < kTemperaments.size(); ++i) {
    if (static_cast<std::size_t>(kTemperaments[i].Item) != i) return false;
  }
  return kTemperaments.back().Item == Temperament::Scala;
}
static_assert(OneRowEachInOrder(), "one row per Temperament, in its order, Scala last");

}  // namespace

ExtendedFloat PitchRatio(const ScalePitch& pitch) {
  if (pitch.Denominator != 0) return Ratio(pitch.Numerator, pitch.Denominator);
  return ExtendedExp2(ExtendedDivide(ExtendedFromDouble(pitch.Cents), Integer(1200)));
}

ScaleRatios TemperamentRatios(const TuningSettings& settings) {
  if (settings.Temper == Temperament::Scala) return FromScala(settings.ScalaScale);
  return FactsOf(settings.Temper).Ratios();
}

std::span<const TemperamentFacts> TemperamentTable() { return kTemperaments; }

const TemperamentFacts& FactsOf(Temperament temperament) {
  return kTemperaments[static_cast<std::size_t>(temperament)];
}

std::string_view TemperamentKey(Temperament temperament) { return FactsOf(temperament).Key; }

std::optional<Temperament> ParseTemperamentKey(std::string_view key) {
  for (const TemperamentFacts& row : kTemperaments) {
    if (row.Key == key && row.Item != Temperament::Scala) return row.Item;
  }
  return std::nullopt;
}

std::string TemperamentKeyList(bool asides) {
  std::string list;
  for (const TemperamentFacts& row : kTemperaments) {
    if (row.Item == Temperament::Scala) continue;
    if (!list.empty()) list += ", ";
    list += row.Key;
    const std::string_view aside =
        row.Item == TuningSettings{}.Temper ? std::string_view("default") : row.Aside;
    if (asides && !aside.empty()) list.append(" (").append(aside).append(")");
  }
  return list;
}
