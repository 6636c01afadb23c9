// Instruments and their strings: the built-in sets and their targets under the tuning settings,
// the nearest string at its edges, a held string, the guide for a string far out of tune, and
// files of strings with every fault named by its line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "instrument_file.h"
#include "instruments.h"
#include "string_match.h"

namespace {

// The equal-tempered frequency of a MIDI note, worked out apart from the code under test.
double EqualHz(int midi, double a4 = 440) { return a4 * std::pow(2.0, (midi - 69) / 12.0); }

// Positive when `f` lies above `target`: 110 Hz against 82.41 Hz gives about +500 cents, and an
// octave is 1200. The tests use it to measure from the float really passed in, not from the
// detuning asked for.
double CentsBetween(double f, double target) { return 1200 * std::log2(f / target); }

// `strings` is the text StringsText should give, and `midi` the same strings as numbers in the
// same order, so a set is checked by its names and by its pitches separately.
struct BuiltInCase {
  const char* name;
  const char* strings;
  std::vector<int> midi;
};

TEST(Instruments, BuiltInSetsHoldTheirStringsAtEqualTemperedTargets) {
  const BuiltInCase kCases[] = {
      {"guitar", "E2 A2 D3 G3 B3 E4", {40, 45, 50, 55, 59, 64}},
      {"guitar-drop-d", "D2 A2 D3 G3 B3 E4", {38, 45, 50, 55, 59, 64}},
      {"guitar-dadgad", "D2 A2 D3 G3 A3 D4", {38, 45, 50, 55, 57, 62}},
      {"guitar-open-g", "D2 G2 D3 G3 B3 D4", {38, 43, 50, 55, 59, 62}},
      {"guitar-open-d", "D2 A2 D3 F#3 A3 D4", {38, 45, 50, 54, 57, 62}},
      {"guitar-half-step-down", "D#2 G#2 C#3 F#3 A#3 D#4", {39, 44, 49, 54, 58, 63}},
      {"guitar-7", "B1 E2 A2 D3 G3 B3 E4", {35, 40, 45, 50, 55, 59, 64}},
      {"bass", "E1 A1 D2 G2", {28, 33, 38, 43}},
      {"bass-5", "B0 E1 A1 D2 G2", {23, 28, 33, 38, 43}},
      {"bass-6", "B0 E1 A1 D2 G2 C3", {23, 28, 33, 38, 43, 48}},
      {"ukulele", "G4 C4 E4 A4", {67, 60, 64, 69}},
      {"ukulele-low-g", "G3 C4 E4 A4", {55, 60, 64, 69}},
      {"violin", "G3 D4 A4 E5", {55, 62, 69, 76}},
      {"viola", "C3 G3 D4 A4", {48, 55, 62, 69}},
      {"cello", "C2 G2 D3 A3", {36, 43, 50, 57}},
      {"double-bass", "E1 A1 D2 G2", {28, 33, 38, 43}},
      {"mandolin", "G3 D4 A4 E5", {55, 62, 69, 76}},
      {"banjo", "G4 D3 G3 B3 D4", {67, 50, 55, 59, 62}},
  };
  // Fatal on a mismatch, because the loop indexes the built-in table by the rows above. An
  // instrument added to the table needs a row here at the same position.
  ASSERT_EQ(BuiltInInstruments().size(), std::size(kCases));
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const BuiltInCase& c = kCases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuiltInInstruments()[i].Name, c.name) << "the table's order";
    const std::optional<Instrument> instrument = FindInstrument(c.name);
    ASSERT_TRUE(instrument);
    EXPECT_EQ(StringsText(*instrument), c.strings);
    const std::vector<InstrumentString> strings = StringTargets(*instrument, TuningSettings{});
    // The loop below indexes `midi` by the strings found, so a different count has to stop the
    // test first.
    ASSERT_EQ(strings.size(), c.midi.size());
    for (std::size_t s = 0; s < strings.size(); ++s) {
      EXPECT_EQ(instrument->Strings[s].Note, c.midi[s]) << strings[s].Name;
      // The tolerance is a millionth of the target, about 0.002 cents, so it is equally strict for
      // B0 and for E5.
      EXPECT_NEAR(strings[s].TargetHz, EqualHz(c.midi[s]), 1e-6 * EqualHz(c.midi[s]))
          << strings[s].Name;
    }
  }
  // Names match in full and in exact case: a capital letter is refused, and so is a longer name
  // that merely begins with a built-in one.
  EXPECT_FALSE(FindInstrument("Guitar"));
  EXPECT_FALSE(FindInstrument("banjo-5"));
  EXPECT_FALSE(FindInstrument(""));
}

TEST(Instruments, TargetsFollowReferenceTemperamentAndTransposition) {
  // The strings run E2 A2 D3 G3 B3 E4, so below index 0 is E2, 1 is A2 and 5 is E4.
  const Instrument guitar = *FindInstrument("guitar");
  TuningSettings settings;
  // The reference is held in tenths of a hertz: 4420 is 442.0 Hz, and A2, two octaves lower, is
  // 442 / 4 = 110.5 Hz.
  settings.ReferenceTenths = 4420;
  EXPECT_NEAR(StringTargets(guitar, settings)[1].TargetHz, 110.5, 1e-6);  // A2 at A4 = 442

  // Quarter-comma meantone on C at 440: E4 is a pure third above C4, 328.98 Hz.
  settings = {};
  // A stays at 440 and C follows from it: quarter-comma A lies 5^(3/4) / 2 = 1.6719 above C, so C4
  // is 263.18 Hz, and E4 at 5/4 of that is 328.98 Hz.
  settings.Temper = Temperament::Meantone;
  const std::vector<InstrumentString> meantone = StringTargets(guitar, settings);
  EXPECT_NEAR(meantone[5].TargetHz, 328.98, 0.01);
  EXPECT_NEAR(meantone[0].TargetHz, 328.98 / 4, 0.01);
  EXPECT_NEAR(meantone[1].TargetHz, 110, 1e-6);  // A keeps the reference

  // A B-flat player's written E2 sounds D2.
  settings = {};
  settings.Transpose = Transposition::Bb;
  EXPECT_NEAR(StringTargets(guitar, settings)[0].TargetHz, EqualHz(38), 1e-4);

  // A string given in Hz keeps it, whatever the settings.
  const Instrument hz{"hz", {{"100", 0, 100}}};
  // The settings are not reset here, so the B-flat transposition still applies along with the new
  // reference, and the string in Hz must ignore both. The comparison is exact: the value may not
  // pass through any rounding.
  settings.ReferenceTenths = 4150;
  EXPECT_EQ(StringTargets(hz, settings)[0].TargetHz, 100);
}

TEST(Instruments, NotesAreReadInScientificPitch) {
  const struct {
    const char* text;
    std::optional<int> midi;
  } kCases[] = {
      {"A4", 69}, {"C4", 60}, {"B0", 23}, {"C0", 12}, {"B8", 119}, {"D#3", 51}, {"Eb3", 51},
      {"e2", 40}, {"f#3", 54}, {"Cb4", 59}, {"B#3", 60},
      {"", std::nullopt}, {"H2", std::nullopt}, {"E", std::nullopt}, {"E10", std::nullopt},
      {"E9", std::nullopt}, {"E-1", std::nullopt}, {"Ex2", std::nullopt}, {"E#b2", std::nullopt},
      {"2E", std::nullopt}, {"E2 ", std::nullopt}, {"EB2", std::nullopt},
  };
  // The octave number belongs to the letter, before the accidental: Cb4 is 60 - 1 = 59 and B#3 is
  // 59 + 1 = 60. The letter may be in either case, but a flat is a small b, so EB2 is refused. The
  // whole text has to be the note, which rules out a trailing blank or a second octave digit.
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseStringNote(c.text), c.midi) << "'" << c.text << "'";
  }
}

// `name` must be a built-in one, as the result is dereferenced unchecked. Targets are those of the
// default settings, which the first test shows to be equal-tempered at A4 = 440.
std::vector<InstrumentString> Targets(const char* name) {
  return StringTargets(*FindInstrument(name), TuningSettings{});
}

// Worked out in double and narrowed last. Rounding to float shifts the pitch by roughly a
// ten-thousandth of a cent, well inside the 0.01 cents the tests allow against the detuning asked
// for.
float Detuned(double hz, double cents) {
  return static_cast<float>(hz * std::pow(2.0, cents / 1200));
}

TEST(StringMatch, NearestStringByCentsUpToTheMiddleBetweenTwo) {
  const std::vector<InstrumentString> guitar = Targets("guitar");
  const struct {
    double hz;
    double cents;
    std::size_t index;
  } kCases[] = {
      {EqualHz(40), 0, 0},    {EqualHz(40), -30, 0},  {EqualHz(40), 30, 0},
      {EqualHz(45), 0, 1},    {EqualHz(64), 30, 5},   {EqualHz(64), -30, 5},
      {EqualHz(40), -1200, 0},  // far below the lowest: still the lowest
      {EqualHz(64), 1200, 5},   // far above the highest
      {EqualHz(40), 249, 0},  // E2 to A2 is 500 cents: 249 above E2 is nearer E2
      {EqualHz(45), -249, 1},
      {EqualHz(59), 199, 4},  // G3 B3 E4: B3 to E4 is 500 cents, G3 to B3 400
      {EqualHz(59), -199, 4},
      {EqualHz(55), 199, 3},
  };
  for (const auto& c : kCases) {
    const float f = Detuned(c.hz, c.cents);
    const StringReading reading = NearestString(guitar, f);
    EXPECT_EQ(reading.Index, c.index) << c.hz << " Hz " << c.cents << " c";
    // Two checks of the same cents: almost exact against the float passed in, then looser against
    // the nominal detuning, which that float only approximates.
    EXPECT_NEAR(reading.Cents, CentsBetween(f, guitar[c.index].TargetHz), 1e-9);
    EXPECT_NEAR(reading.Cents, c.cents, 0.01);
    EXPECT_FALSE(reading.Held);
  }
  // Exactly in the middle (200 Hz between 100 and 400 Hz, 1200 cents either way) the upper
  // string; a float below it the lower one. So with the strings in either order.
  const std::vector<InstrumentString> kOctaves[] = {{{"100", 100}, {"400", 400}},
                                                    {{"400", 400}, {"100", 100}}};
  for (const std::vector<InstrumentString>& strings : kOctaves) {
    const std::size_t upper = strings[0].TargetHz > strings[1].TargetHz ? 0 : 1;
    // 200 / 100 and 400 / 200 are both exactly 2, so this is a true tie and not one blurred by
    // rounding. The next float below 200 must already go to the lower string, which leaves no room
    // for a tolerance around the middle.
    EXPECT_EQ(NearestString(strings, 200.0f).Index, upper);
    EXPECT_NEAR(NearestString(strings, 200.0f).Cents, -1200, 1e-9);
    EXPECT_EQ(NearestString(strings, std::nextafter(200.0f, 0.0f)).Index, 1 - upper);
  }
  // The banjo's drone string is its highest though it comes first.
  const std::vector<InstrumentString> banjo = Targets("banjo");
  // The choice cannot rely on the strings running from low to high. 20 cents above D4 is still 480
  // below G4, so the last string wins over the first, and a flat D3 goes to index 1, the lowest
  // string.
  EXPECT_EQ(NearestString(banjo, Detuned(EqualHz(67), -20)).Index, 0u);
  EXPECT_EQ(NearestString(banjo, Detuned(EqualHz(62), 20)).Index, 4u);
  EXPECT_EQ(NearestString(banjo, Detuned(EqualHz(50), -100)).Index, 1u);
  // Two strings on one target: the first of them.
  const std::vector<InstrumentString> twice = {{"E2", 82.4}, {"A2", 110}, {"A2'", 110}};
  EXPECT_EQ(NearestString(twice, 111.0f).Index, 1u);
  // A single string has no middle to cross, so it is the nearest at any distance, here about 2950
  // cents.
  EXPECT_EQ(NearestString({{"A2", 110}}, 20.0f).Index, 0u);
}

TEST(StringMatch, AHeldStringMeasuresFromItsTargetWhateverIsNearer) {
  const std::vector<InstrumentString> guitar = Targets("guitar");
  // A slack low E two semitones below its target, near no other string's.
  const float slack = Detuned(EqualHz(40), -200);
  // Index 0 is a held string like the others: what counts is whether the optional has a value, not
  // whether that value is zero.
  const StringReading held = MatchString(guitar, std::size_t{0}, slack);
  EXPECT_TRUE(held.Held);
  EXPECT_EQ(held.Index, 0u);
  EXPECT_NEAR(held.Cents, -200, 0.01);
  EXPECT_TRUE(held.FarOut());
  // Held on A2 while E2 sounds: cents to A2, not the nearer E2.
  const StringReading other = HeldString(guitar, 1, static_cast<float>(EqualHz(40)));
  EXPECT_EQ(other.Index, 1u);
  EXPECT_NEAR(other.Cents, -500, 0.01);
  // Nothing held: the nearest.
  const StringReading free = MatchString(guitar, std::nullopt, static_cast<float>(EqualHz(40)));
  EXPECT_FALSE(free.Held);
  EXPECT_EQ(free.Index, 0u);
}

TEST(StringMatch, FarOutGuideSaysWhichWayAndHowFar) {
  const struct {
    double cents;
    bool far_out;
    const char* guide;
  } kCases[] = {
      {-200, true, "A2: 2 semitones flat, tune up"},
      {-50.01, true, "A2: 1 semitone flat, tune up"},
      {-50, false, "A2: 1 semitone flat, tune up"},
      {50, false, "A2: 1 semitone sharp, tune down"},
      {50.01, true, "A2: 1 semitone sharp, tune down"},
      {149, true, "A2: 1 semitone sharp, tune down"},
      {151, true, "A2: 2 semitones sharp, tune down"},
      {-1250, true, "A2: 13 semitones flat, tune up"},
  };
  // Far out means strictly more than 50 cents either way. The guide does not depend on that and
  // gives a text at exactly 50 too. Its count rounds to the nearest semitone with halves away from
  // zero: 149 cents is 1, 151 is 2, and 1250 is 12.5 and so 13, where rounding halves to even
  // would give 12.
  for (const auto& c : kCases) {
    EXPECT_EQ((StringReading{0, c.cents, false}.FarOut()), c.far_out) << c.cents;
    EXPECT_EQ(FarOutGuide("A2", c.cents), c.guide) << c.cents;
  }
}

TEST(StringMatch, CentsTextHasOneDecimalASignAndNoNegativeZero) {
  const struct {
    double cents;
    const char* text;
  } kCases[] = {{3, "+3.0"},     {-12.44, "-12.4"}, {-12.45001, "-12.5"}, {0.04, "0.0"},
                {-0.04, "0.0"}, {0, "0.0"},        {0.05001, "+0.1"},    {-1200, "-1200.0"}};
  // The sign is settled after rounding: -0.04 becomes 0.0 and loses its minus, and zero takes no
  // plus. The inputs sit just past a half, as in -12.45001, because -12.45 has no exact double and
  // could round either way.
  for (const auto& c : kCases) EXPECT_EQ(StringCentsText(c.cents), c.text) << c.cents;
}

TEST(InstrumentFile, ReadsNotesAndFrequenciesWithComments) {
  const InstrumentResult result = ParseInstrumentFile(
      "# my fiddle, scordatura\n"
      "A3\n"
      "\n"
      "  e4   # a comment after a blank\r\n"
      "D#4#no blank: a sharp and then... not a note\n",
      "fiddle.txt");
  ASSERT_FALSE(result.Value);
  EXPECT_EQ(result.Error.rfind("fiddle.txt:5: ", 0), 0u) << result.Error;

  const InstrumentResult good = ParseInstrumentFile(
      "# my fiddle, scordatura\n"
      "A3\n"
      "\t\n"
      "  e4   # a comment after a blank\r\n"
      "D#4 # sharp\n"
      "146.8\n"
      "146.8 Hz\n"
      "55hz\n"
      "#\n",
      "fiddle.txt");
  ASSERT_TRUE(good.Value) << good.Error;
  EXPECT_EQ(good.Value->Name, "fiddle.txt");
  const std::vector<StringNote> expected = {{"A3", 57, 0},       {"e4", 64, 0},
                                            {"D#4", 63, 0},      {"146.8", 0, 146.8},
                                            {"146.8", 0, 146.8}, {"55", 0, 55}};
  // A note leaves the frequency at 0, and a frequency leaves the note at 0. The text keeps the
  // spelling of the file, so e4 stays small, but loses the unit: "146.8 Hz" and "146.8" give equal
  // strings.
  EXPECT_EQ(good.Value->Strings, expected);
}

TEST(InstrumentFile, FaultsAreNamedWithTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"", "f.txt: no strings in it (one a line: a note such as E2, or Hz)"},
      {"# only a comment\n\n", "f.txt: no strings in it (one a line: a note such as E2, or Hz)"},
      {"E2\nH2\n",
       "f.txt:2: 'H2' is not a note (a letter A to G, then # or b, then an octave 0 to 8: D#3) "
       "or a frequency in Hz"},
      {"E2\n\n\nE2 A2\n", "f.txt:4: 'E2 A2': one string a line, a note such as D#3 or a frequency in Hz"},
      {"E2\r\nA9\r\n",
       "f.txt:2: 'A9' is not a note (a letter A to G, then # or b, then an octave 0 to 8: D#3) "
       "or a frequency in Hz"},
      {"82.4 kHz\n", "f.txt:1: '82.4 kHz' is not a frequency in Hz (such as 146.8 or 146.8 Hz) or a note"},
      {"1e3\n", "f.txt:1: '1e3' is not a frequency in Hz (such as 146.8 or 146.8 Hz) or a note"},
      {"8.2.4\n", "f.txt:1: '8.2.4' is not a frequency in Hz (such as 146.8 or 146.8 Hz) or a note"},
      {"A2\n15.9\n", "f.txt:2: a string of 15.9 Hz lies outside 16 to 20000 Hz"},
      {"20000.1 Hz\n", "f.txt:1: a string of 20000.1 Hz lies outside 16 to 20000 Hz"},
      {"E2\nA2\nD3\nG3\nB3\nE4\nE2\nA2\nD3\nG3\nB3\nE4\n#\nC5\n", "f.txt:14: more than 12 strings"},
  };
  // What a line starts with picks the wording: a letter is reported as a bad note, a digit as a
  // bad frequency. Frequencies are plain decimals, so 1e3 is refused and 8.2.4 is not cut to 8.2.
  // A carriage return stays out of the quoted text. Twelve strings are allowed; the thirteenth is
  // reported at its own line, 14, as the comment line before it counts. A file without strings has
  // no line to name.
  for (const auto& c : kCases) {
    const InstrumentResult result = ParseInstrumentFile(c.text, "f.txt");
    EXPECT_FALSE(result.Value) << c.text;
    EXPECT_EQ(result.Error, c.error) << c.text;
  }
  // Both ends of the range are allowed, with the unit or without.
  EXPECT_TRUE(ParseInstrumentFile("16\n20000 Hz\n", "f.txt").Value);
}

TEST(InstrumentFile, LoadsABuiltInByNameElseAFile) {
  EXPECT_EQ(LoadInstrument("cello").Value, FindInstrument("cello"));
  const InstrumentResult unknown = LoadInstrument("lute");
  EXPECT_FALSE(unknown.Value);
  // The start and the end of the list are checked, not its middle. The names follow the table's
  // order, so an instrument added after the banjo changes the text expected below.
  EXPECT_EQ(unknown.Error.rfind("unknown instrument 'lute': give guitar, guitar-drop-d, ", 0), 0u)
      << unknown.Error;
  EXPECT_NE(unknown.Error.find("banjo, or a file of strings"), std::string::npos);

  const std::string path = ::testing::TempDir() + "instrument_file_test.txt";
  // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
  // the file before LoadInstrument reads it.
  std::ofstream(path) << "# open C\nC2\nG2\nC3\nG3\nC4\nE4\n";
  const InstrumentResult file = LoadInstrument(path);
  ASSERT_TRUE(file.Value) << file.Error;
  EXPECT_EQ(StringsText(*file.Value), "C2 G2 C3 G3 C4 E4");
  EXPECT_EQ(file.Value->Name, path);
  // Removing the file lets the same path serve next as one that cannot be opened.
  std::remove(path.c_str());
  const InstrumentResult missing = LoadInstrument(path);
  EXPECT_FALSE(missing.Value);
  // The last part is the system's own wording for a missing file, so it depends on the platform.
  EXPECT_EQ(missing.Error, path + ": cannot be opened: No such file or directory");
}

}  // namespace
