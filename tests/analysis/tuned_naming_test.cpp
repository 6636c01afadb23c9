// Naming under the tuning settings, checked against the published cent tables of each temperament
// and ratios worked out by hand; the defaults against the plain naming itself.
#include "tuned_naming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "scala_file.h"
#include "temperaments.h"

namespace {

constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;

TuningSettings Settings(int reference_tenths, Temperament temperament, int tonic = C,
                        Transposition transposition = Transposition::Concert,
                        Accidentals names = Accidentals::Sharps) {
  TuningSettings settings;
  settings.ReferenceTenths = reference_tenths;
  settings.Temper = temperament;
  settings.Tonic = tonic;
  settings.Transpose = transposition;
  settings.Names = names;
  settings.ShowOctave = true;
  return settings;
}

struct Expected {
  const char* name;
  int octave;
  int cents;
};

void ExpectReading(const TunedNaming& naming, float hz, const Expected& expected) {
  const TunedReading reading = naming.Name(hz);
  EXPECT_EQ(reading.Note.NoteName, expected.name) << hz << " Hz";
  EXPECT_EQ(reading.Octave, expected.octave) << hz << " Hz";
  EXPECT_EQ(reading.Note.Cents, expected.cents) << hz << " Hz";
}

// Cents of C, C#, D ... B above C, as published (to a thousandth of a cent).
using CentTable = std::array<double, 12>;
struct PublishedTemperament {
  Temperament temperament;
  CentTable cents;
};
const PublishedTemperament kPublished[] = {
    {Temperament::Equal, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100}},
    {Temperament::Pythagorean,
     {0, 113.685, 203.910, 294.135, 407.820, 498.045, 611.730, 701.955, 815.640, 905.865, 996.090,
      1109.775}},
    {Temperament::Meantone,
     {0, 76.049, 193.157, 310.265, 386.314, 503.422, 579.471, 696.578, 772.627, 889.735, 1006.843,
      1082.892}},
    {Temperament::Werckmeister3,
     {0, 90.225, 192.180, 294.135, 390.225, 498.045, 588.270, 696.090, 792.180, 888.270, 996.090,
      1092.180}},
    {Temperament::Kirnberger3,
     {0, 90.225, 193.157, 294.135, 386.314, 498.045, 590.224, 696.578, 792.180, 889.735, 996.090,
      1088.269}},
    {Temperament::Vallotti,
     {0, 94.135, 196.090, 298.045, 392.180, 501.955, 592.180, 698.045, 796.090, 894.135, 1000.000,
      1090.225}},
    {Temperament::Just,
     {0, 111.731, 203.910, 315.641, 386.314, 498.045, 590.224, 701.955, 813.686, 884.359,
      1017.596, 1088.269}},
};
const char* const kSharps[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const kFlats[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// Every note of every temperament, on C and on other tonics, at several references and octaves,
// a little sharp and a little flat of its published place: A4 keeps the reference, the others
// follow the table from the tonic. The offsets stay within half the narrowest step (70.7 cents,
// just E flat to E).
TEST(TunedNaming, EveryTemperamentMatchesItsPublishedCents) {
  const int kReferences[] = {4400, 4150, 4428};
  const int kTonics[] = {C, D, A, B};
  const double kOffsets[] = {12.5, -7.5, 30.2, -30.6};
  const int kReadings[] = {12, -8, 30, -31};
  for (const PublishedTemperament& t : kPublished) {
    for (const int reference : kReferences) {
      for (const int tonic : kTonics) {
        const TunedNaming naming(Settings(reference, t.temperament, tonic));
        // The table from C, read from the tonic: the same intervals on any tonic.
        const auto above_tonic = [&t, tonic](int note) {
          return t.cents[static_cast<std::size_t>((note - tonic + 12) % 12)];
        };
        // A4 lies above the tonic of octave 4, or of octave 3 when the tonic is A# or B.
        const double tonic4_from_a4 = (tonic <= A ? 0.0 : 1200.0) - above_tonic(A);
        for (int note = 0; note < 12; ++note) {
          for (const int octave : {1, 4, 7}) {
            const int tonic_octave = note >= tonic ? octave : octave - 1;
            for (std::size_t k = 0; k < std::size(kOffsets); ++k) {
              const double cents = tonic4_from_a4 + 1200.0 * (tonic_octave - 4) +
                                   above_tonic(note) + kOffsets[k];
              const auto hz = static_cast<float>(reference / 10.0 * std::exp2(cents / 1200.0));
              SCOPED_TRACE(std::string(TemperamentKey(t.temperament)) + " on " + kSharps[tonic] +
                           ", A4 = " + ReferenceText(reference) + ", " + kSharps[note] +
                           std::to_string(octave));
              ExpectReading(naming, hz, {kSharps[note], octave, kReadings[k]});
            }
          }
        }
      }
    }
  }
}

// One row per temperament, found by its value and by its key; every built-in one has twelve rising
// ratios from 1 and published cents that the test above holds it to.
TEST(TemperamentTable, EveryRowIsFoundAndTested) {
  std::vector<std::string_view> keys;
  for (const TemperamentFacts& row : TemperamentTable()) {
    SCOPED_TRACE(std::string(row.Key));
    EXPECT_EQ(&FactsOf(row.Item), &row);
    EXPECT_EQ(TemperamentKey(row.Item), row.Key);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), row.Key), 0) << "keys are unique";
    keys.push_back(row.Key);
    EXPECT_FALSE(row.Caption.empty());
    if (row.Item == Temperament::Scala) {
      EXPECT_EQ(ParseTemperamentKey(row.Key), std::nullopt) << "a scale is a file, not a name";
      continue;
    }
    EXPECT_EQ(ParseTemperamentKey(row.Key), row.Item);
    EXPECT_FALSE(row.Short.empty());
    ASSERT_NE(row.Ratios, nullptr);
    const ScaleRatios scale = row.Ratios();
    ASSERT_EQ(scale.Ratios.size(), 12u);
    EXPECT_EQ(scale.Ratios[0], ExtendedFromInteger(1));
    for (std::size_t i = 1; i < 12; ++i) {
      EXPECT_TRUE(ExtendedLess(scale.Ratios[i - 1], scale.Ratios[i])) << i;
    }
    EXPECT_TRUE(
        std::any_of(std::begin(kPublished), std::end(kPublished),
                    [&row](const PublishedTemperament& p) { return p.temperament == row.Item; }))
        << "no published cents to hold it to";
  }
  EXPECT_EQ(TemperamentTable().back().Item, Temperament::Scala);
  EXPECT_EQ(TemperamentKeyList(true),
            "equal (default), pythagorean, meantone (quarter-comma), werckmeister3, kirnberger3, "
            "vallotti, just (5-limit)");
}

struct HandCase {
  const char* what;
  TuningSettings settings;
  float hz;
  Expected expected;
};

// Readings worked out by hand from the temperaments' ratios and the instruments' transpositions.
TEST(TunedNaming, HandComputedReadings) {
  const HandCase kCases[] = {
      // Quarter-comma meantone on C at 440: C4 = 440 / (5^(3/4) / 2) = 263.181 Hz, E4 a pure
      // 5:4 above it, 328.977 Hz.
      {"meantone C4", Settings(4400, Temperament::Meantone), 263.5f, {"C", 4, 2}},
      {"meantone E4 pure third", Settings(4400, Temperament::Meantone), 328.98f, {"E", 4, 0}},
      {"meantone E4 flat", Settings(4400, Temperament::Meantone), 328.0f, {"E", 4, -6}},
      {"meantone A4 keeps 440", Settings(4400, Temperament::Meantone), 440.0f, {"A", 4, 0}},
      // Pythagorean on A: E is 3:2 above A, exactly 660 Hz, and every octave of it exact too.
      {"pythagorean E5 = 660", Settings(4400, Temperament::Pythagorean, A), 660.0f, {"E", 5, 0}},
      {"pythagorean E4 = 330", Settings(4400, Temperament::Pythagorean, A), 330.0f, {"E", 4, 0}},
      {"pythagorean E7 = 2640", Settings(4400, Temperament::Pythagorean, A), 2640.0f, {"E", 7, 0}},
      {"pythagorean D4 = 293.33 a hair flat", Settings(4400, Temperament::Pythagorean, A), 293.33f,
       {"D", 4, -1}},
      // Just on C at 440: A = 5/3 C, so C4 = 264, G4 = 396, B-flat 9:5 = 475.2 Hz.
      {"just C4 = 264", Settings(4400, Temperament::Just), 264.0f, {"C", 4, 0}},
      {"just G4 = 396", Settings(4400, Temperament::Just), 396.0f, {"G", 4, 0}},
      {"just Bb4 = 475.2", Settings(4400, Temperament::Just, C, Transposition::Concert,
                                    Accidentals::Flats), 475.2f, {"Bb", 4, 0}},
      // Baroque pitch: A4 = 415, so 440 Hz is a hair above its A sharp (439.68 Hz).
      {"415: 440 Hz is A#4", Settings(4150, Temperament::Equal), 440.0f, {"A#", 4, 1}},
      {"415: 440 Hz is Bb4", Settings(4150, Temperament::Equal, C, Transposition::Concert,
                                      Accidentals::Flats), 440.0f, {"Bb", 4, 1}},
      {"415: A3 = 207.5", Settings(4150, Temperament::Equal), 207.5f, {"A", 3, 0}},
      {"442: 452 Hz", Settings(4420, Temperament::Equal), 452.0f, {"A", 4, 38}},
      // Transposing instruments: the written note lies a tone (B flat), a major sixth (E flat)
      // or a fifth (F) above the sounding one.
      {"Bb: concert Bb3 is written C4", Settings(4400, Temperament::Equal, C, Transposition::Bb),
       233.1f, {"C", 4, 0}},
      {"Bb: concert A4 is written B4", Settings(4400, Temperament::Equal, C, Transposition::Bb),
       440.5f, {"B", 4, 1}},
      {"Eb: concert Eb4 is written C5", Settings(4400, Temperament::Equal, C, Transposition::Eb),
       311.13f, {"C", 5, 0}},
      {"Eb: concert A4 is written Gb5", Settings(4400, Temperament::Equal, C, Transposition::Eb,
                                                 Accidentals::Flats), 441.0f, {"Gb", 5, 3}},
      {"F: concert F3 is written C4", Settings(4400, Temperament::Equal, C, Transposition::F),
       174.62f, {"C", 4, 0}},
      {"F at 442 in meantone: concert A4 is written E5",
       Settings(4420, Temperament::Meantone, C, Transposition::F), 442.0f, {"E", 5, 0}},
      // The octave changes between B and C, wherever the half-way point falls.
      {"B3 high", Settings(4400, Temperament::Equal), 254.0f, {"B", 3, 48}},
      {"C4 low", Settings(4400, Temperament::Equal), 254.5f, {"C", 4, -48}},
      // Meantone's B3 (245.967 Hz) lies 117.1 cents below C4: half-way is 58.55 cents.
      {"B3 in meantone, far above", Settings(4400, Temperament::Meantone), 254.0f, {"B", 3, 55}},
      {"C4 in meantone, far below", Settings(4400, Temperament::Meantone), 254.9f,
       {"C", 4, -56}},
      {"B3 at 442", Settings(4420, Temperament::Equal), 255.3f, {"B", 3, 49}},
      {"C4 at 442", Settings(4420, Temperament::Equal), 255.4f, {"C", 4, -50}},  // -49.5
      // The lowest reading (16 Hz) and the highest (near 22050 Hz).
      {"lowest", Settings(4400, Temperament::Equal), 16.0f, {"C", 0, -38}},
      {"lowest at 480", Settings(4800, Temperament::Equal), 16.0f, {"A#", -1, 11}},
      {"lowest in meantone", Settings(4400, Temperament::Meantone), 16.0f, {"C", 0, -48}},
      {"highest", Settings(4400, Temperament::Equal), 22000.0f, {"F", 10, -28}},
      {"highest at 400", Settings(4000, Temperament::Equal), 22000.0f, {"F#", 10, 37}},
  };
  for (const HandCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ExpectReading(TunedNaming(c.settings), c.hz, c.expected);
  }
}

TEST(TunedNaming, SharpsAndFlatsNameEveryNote) {
  for (const Accidentals names : {Accidentals::Sharps, Accidentals::Flats}) {
    for (const int reference : {4400, 4420}) {
      TuningSettings settings = Settings(reference, Temperament::Equal, C,
                                         Transposition::Concert, names);
      const TunedNaming naming(settings);
      for (int note = 0; note < 12; ++note) {
        const auto hz = static_cast<float>(reference / 10.0 *
                                           std::exp2((note - A + 0.055) / 12.0));  // +5.5 cents
        ExpectReading(naming, hz,
                      {(names == Accidentals::Flats ? kFlats : kSharps)[note], 4, 5});
      }
    }
  }
}

// With the defaults the reading is the plain naming's, field for field; with only the names
// changed at 440 Hz equal, the cents are still the plain ones.
TEST(TunedNaming, DefaultsAreThePlainNaming) {
  const TunedNaming defaults;
  TuningSettings names_only;
  names_only.ShowOctave = true;
  names_only.Names = Accidentals::Flats;
  names_only.Transpose = Transposition::Eb;
  const TunedNaming renamed(names_only);
  for (float hz = 16.0f; hz < 22050.0f; hz *= 1.0007f) {
    const NoteReading plain = NameNote(hz);
    const TunedReading reading = defaults.Name(hz);
    ASSERT_EQ(reading.Note.NoteName, plain.NoteName) << hz;
    ASSERT_EQ(reading.Note.Cents, plain.Cents) << hz;
    ASSERT_EQ(reading.Note.CentsText, plain.CentsText) << hz;
    const TunedReading other = renamed.Name(hz);
    ASSERT_EQ(other.Note.Cents, plain.Cents) << hz;
    ASSERT_EQ(other.Note.CentsText, plain.CentsText) << hz;
  }
  EXPECT_EQ(defaults.Name(440.0f).Note.Cents, -1) << "the plain naming's last cent at octaves";
}

// A tone at any note's target reads that note with 0 or -1 cents, at every octave; a target that a
// float holds exactly (an octave of the reference, 660 Hz in Pythagorean on A) reads 0, but for
// the plain naming (equal at 440 Hz), whose exact octaves above 110 Hz read -1 as they always did.
TEST(TunedNaming, ATargetReadsZeroOrOneCentFlat) {
  for (const PublishedTemperament& t : kPublished) {
    for (const int reference : {4000, 4150, 4400, 4420, 4431, 4800}) {
      for (const int tonic : {C, E, F, G, A, B}) {
        const TunedNaming naming(Settings(reference, t.temperament, tonic));
        const bool plain = reference == 4400 && t.temperament == Temperament::Equal;
        const auto exact_cents = [plain](float hz) { return plain && hz > 110.0f ? -1 : 0; };
        for (float hz = 17.0f; hz < 20000.0f; hz *= 1.05f) {
          const TunedReading near = naming.Name(hz);
          const auto target = static_cast<float>(near.TargetFrequency);
          const TunedReading at = naming.Name(target);
          ASSERT_EQ(at.Note.NoteName, near.Note.NoteName) << target;
          ASSERT_EQ(at.Octave, near.Octave) << target;
          ASSERT_TRUE(at.Note.Cents == 0 || at.Note.Cents == -1) << target << ": " << at.Note.Cents;
          if (static_cast<double>(target) == near.TargetFrequency) {
            ASSERT_EQ(at.Note.Cents, exact_cents(target)) << "exact target " << target;
          }
        }
        for (int octave = 0; octave <= 9; ++octave) {
          const auto hz = static_cast<float>(std::ldexp(reference / 10.0, octave - 4));
          const TunedReading a = naming.Name(hz);
          EXPECT_EQ(a.Note.NoteName, "A") << hz;
          EXPECT_EQ(a.Octave, octave) << hz;
          EXPECT_EQ(a.Note.Cents, exact_cents(hz)) << hz;
        }
      }
    }
  }
}

TuningSettings ScaleSettings(const char* text, int tonic = C, int reference = 4400) {
  TuningSettings settings = Settings(reference, Temperament::Scala, tonic);
  const ScalaResult scale = ParseScala(text, "scale.scl");
  EXPECT_TRUE(scale.Value) << scale.Error;
  if (scale.Value) settings.ScalaScale = *scale.Value;
  return settings;
}

// Scales of other sizes keep the tonic at its equal-tempered frequency and name notes by degree
// (1 the tonic); a 12-note octave scale names them by letter, A4 keeping the reference.
TEST(TunedNaming, ScalaScales) {
  const char* kJustRatios =
      "just\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";
  const char* k19 =
      "19-EDO\n19\n63.158\n126.316\n189.474\n252.632\n315.789\n378.947\n442.105\n505.263\n"
      "568.421\n631.579\n694.737\n757.895\n821.053\n884.211\n947.368\n1010.526\n1073.684\n"
      "1136.842\n2/1\n";
  const char* kFive = "five\n5\n240.0\n480.0\n720.0\n960.0\n1200.0\n";
  const char* kTritave = "tritave\n3\n4/3\n1200.0\n3/1\n";
  // C4 and D4 in equal temperament at 440 and 442.
  const double c4 = 440.0 * std::exp2(-9 / 12.0), d4 = 440.0 * std::exp2(-7 / 12.0);
  const double c4_at_442 = 442.0 * std::exp2(-9 / 12.0);
  auto at = [](double base, double cents) {
    return static_cast<float>(base * std::exp2(cents / 1200.0));
  };
  const HandCase kCases[] = {
      {"12 ratios name by letter like the built-in just", ScaleSettings(kJustRatios), 330.0f,
       {"E", 4, 0}},
      {"12 ratios: Bb", ScaleSettings(kJustRatios), 475.2f, {"A#", 4, 0}},
      {"19 notes: the tonic", ScaleSettings(k19), at(c4, 3.5), {"1", 4, 3}},
      {"19 notes: degree 2", ScaleSettings(k19), at(c4, 63.158 + 10.5), {"2", 4, 10}},
      {"19 notes: degree 19 just below the octave", ScaleSettings(k19), at(c4, 1136.842 - 20.5),
       {"19", 4, -21}},
      {"19 notes: an octave lower", ScaleSettings(k19), at(c4 / 2, 505.263 + 1.5), {"9", 3, 1}},
      {"5 notes on D: degree 3", ScaleSettings(kFive, D), at(d4, 480 + 20.5), {"3", 4, 20}},
      {"5 notes: wide steps read wide cents", ScaleSettings(kFive, D), at(d4, 480 + 110.5),
       {"3", 4, 110}},
      {"5 notes at 442", ScaleSettings(kFive, C, 4420), at(c4_at_442, 960 - 0.5), {"5", 4, -1}},
      {"tritave: the tonic a period up", ScaleSettings(kTritave, A), at(440.0 * 3, 5.5),
       {"1", 5, 5}},
      {"tritave: 4/3", ScaleSettings(kTritave, A), at(440.0 * 4 / 3, -8.5), {"2", 4, -9}},
      {"tritave: 1200 cents, a period down", ScaleSettings(kTritave, A), at(440.0 / 3 * 2, 40.5),
       {"3", 3, 40}},
  };
  for (const HandCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ExpectReading(TunedNaming(c.settings), c.hz, c.expected);
  }
  // Degrees are not transposed or spelt with flats.
  TuningSettings transposed = ScaleSettings(k19);
  transposed.Transpose = Transposition::Bb;
  transposed.Names = Accidentals::Flats;
  EXPECT_EQ(TunedNaming(transposed).Name(at(c4, 63.158)).Note.NoteName, "2");
  EXPECT_TRUE(TunedNaming(transposed).Name(at(c4, 63.158)).Degree);
}

// The narrowest and widest periods a Scala file may have, with one pitch and with the most, on
// either side of the tonics and references: every frequency from 16 Hz to 22 kHz is named by a
// degree of the scale with a finite target, and the cents are its distance from that target.
TEST(TunedNaming, ScalesAtThePeriodLimitsNameEveryFrequency) {
  auto many = [](double period) {
    std::string text = "many\n1024\n";
    for (int i = 1; i <= 1024; ++i) text += std::to_string(period * i / 1024) + "\n";
    return text;
  };
  const std::string kCases[] = {"narrowest\n1\n10.0\n", many(10.0), "widest\n1\n10000.0\n",
                                many(10000.0)};
  for (const std::string& text : kCases) {
    for (const auto& [tonic, reference] : {std::pair{C, 4000}, std::pair{B, 4800}}) {
      const TuningSettings settings = ScaleSettings(text.c_str(), tonic, reference);
      SCOPED_TRACE(text.substr(0, text.find('\n')) + " on " + std::to_string(tonic) + " at " +
                   std::to_string(reference));
      const double period = PitchCents(settings.ScalaScale.Pitches.back());
      const TunedNaming naming(settings);
      for (double hz = 16.0; hz < 22050.0; hz *= 1.0071) {
        const TunedReading reading = naming.Name(static_cast<float>(hz));
        ASSERT_TRUE(std::isfinite(reading.TargetFrequency) && reading.TargetFrequency > 0) << hz;
        const double cents = 1200.0 * std::log2(static_cast<float>(hz) / reading.TargetFrequency);
        ASSERT_NEAR(reading.Note.Cents, cents, 1.001) << hz;  // truncated; -1 at a target
        const double step = period / static_cast<double>(settings.ScalaScale.Pitches.size());
        ASSERT_LE(std::abs(cents), step / 2 + 1) << hz;
        const int degree = std::stoi(reading.Note.NoteName);
        ASSERT_GE(degree, 1);
        ASSERT_LE(degree, static_cast<int>(settings.ScalaScale.Pitches.size()));
      }
    }
  }
}

}  // namespace
