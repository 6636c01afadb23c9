// Held notes found in generated sound: the whole road from samples to notes (block analysis,
// naming, segmentation), for the kinds of passage a player or singer produces.
#include "held_notes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "block_analysis.h"
#include "note_naming.h"

namespace {

constexpr double kAmplitude = 8000;
constexpr double kBlockSeconds = static_cast<double>(kBlockLength) / kSampleRate;

// Equal-tempered frequency of a MIDI note, shifted by `cents`.
double Hz(int midi, double cents = 0) {
  return 440.0 * std::exp2((midi - 69 + cents / 100) / 12);
}
constexpr int kA3 = 57, kC4 = 60, kD4 = 62, kE4 = 64, kF4 = 65, kG4 = 67, kA4 = 69;

// A passage: stretches of sound one after the other, the phase carried across, so that a pitch
// that changes does so without a click. A stretch gives the frequency at each moment from its
// start, 0 for silence.
struct Stretch {
  double Seconds;
  std::function<double(double)> FrequencyAt;
};

Stretch Hold(int midi, double seconds, double cents = 0) {
  const double hz = Hz(midi, cents);
  return {seconds, [hz](double) { return hz; }};
}
Stretch HoldBlocks(int midi, int blocks) { return Hold(midi, blocks * kBlockSeconds); }
Stretch Rest(double seconds) { return {seconds, [](double) { return 0.0; }}; }
Stretch RestBlocks(int blocks) { return Rest(blocks * kBlockSeconds); }
// From one note to another at an even rate in semitones.
Stretch Glide(int from, int to, double seconds) {
  return {seconds, [=](double t) { return Hz(from) * std::exp2((to - from) * t / seconds / 12); }};
}
Stretch Vibrato(int midi, double depth_cents, double rate_hz, double seconds) {
  return {seconds, [=](double t) {
            return Hz(midi, depth_cents * std::sin(2 * std::numbers::pi * rate_hz * t));
          }};
}

std::vector<PitchReading> Readings(const std::vector<Stretch>& passage) {
  std::vector<std::int16_t> samples;
  double phase = 0;
  for (const Stretch& stretch : passage) {
    const auto count = static_cast<std::size_t>(std::lround(stretch.Seconds * kSampleRate));
    for (std::size_t i = 0; i < count; ++i) {
      const double hz = stretch.FrequencyAt(static_cast<double>(i) / kSampleRate);
      samples.push_back(hz > 0 ? static_cast<std::int16_t>(std::lround(kAmplitude * std::sin(phase)))
                               : std::int16_t{0});
      phase = hz > 0 ? std::fmod(phase + 2 * std::numbers::pi * hz / kSampleRate,
                                 2 * std::numbers::pi)
                     : 0;
    }
  }
  std::vector<PitchReading> readings;
  for (std::size_t start = 0; start + kBlockLength <= samples.size(); start += kBlockLength) {
    SampleBlock block;
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(start), kBlockLength, block.begin());
    const BlockAnalysis analysis = AnalyseBlock(block);
    readings.push_back(analysis.Stable ? ReadPitch(analysis.Frequency) : PitchReading{});
  }
  return readings;
}

struct ExpectedNote {
  const char* Label;
  double LowestMedian, HighestMedian;  // cents
  double LeastSpread = 0;              // HighCents - LowCents at least
  double MostSpread = 100;             // ... and at most
};

struct PassageCase {
  const char* Name;
  std::vector<Stretch> Passage;
  std::vector<ExpectedNote> Notes;
};

TEST(HeldNotes, PassagesGiveTheNotesHeard) {
  const PassageCase cases[] = {
      {"a scale, half a second a note",
       {Hold(kC4, 0.5), Hold(kD4, 0.5), Hold(kE4, 0.5), Hold(kF4, 0.5), Hold(kG4, 0.5)},
       {{"C4", -2, 2, 0, 2}, {"D4", -2, 2, 0, 2}, {"E4", -2, 2, 0, 2}, {"F4", -2, 2, 0, 2},
        {"G4", -2, 2, 0, 2}}},
      {"the same scale with E 20 cents sharp",
       {Hold(kC4, 0.5), Hold(kD4, 0.5), Hold(kE4, 0.5, 20), Hold(kF4, 0.5), Hold(kG4, 0.5)},
       {{"C4", -2, 2}, {"D4", -2, 2}, {"E4", 18, 22}, {"F4", -2, 2}, {"G4", -2, 2}}},
      // Half a second a semitone: every note passed gets its share of readings, its cents
      // sweeping across it, and the octave changes at C.
      {"a glide from A3 to C4 between held notes",
       {Hold(kA3, 0.5), Glide(kA3, kC4, 1.5), Hold(kC4, 0.5)},
       {{"A3", -5, 5}, {"A#3", -20, 20, 40}, {"B3", -20, 20, 40}, {"C4", -5, 5}}},
      {"A4 with a vibrato of 25 cents",
       {Vibrato(kA4, 25, 5.5, 2.0)},
       {{"A4", -6, 6, 20, 50}}},
      {"the same note twice, with a rest between",
       {HoldBlocks(kE4, 8), RestBlocks(5), HoldBlocks(kE4, 8)},
       {{"E4", -2, 2}, {"E4", -2, 2}}},
      {"a dropout of two blocks does not cut the note",
       {HoldBlocks(kE4, 8), RestBlocks(2), HoldBlocks(kE4, 8)},
       {{"E4", -2, 2}}},
      {"a note of two readings is too short to count",
       {HoldBlocks(kA4, 8), RestBlocks(3), HoldBlocks(kG4, 2), RestBlocks(3)},
       {{"A4", -2, 2}}},
      {"a note of three readings counts",
       {HoldBlocks(kA4, 8), RestBlocks(3), HoldBlocks(kG4, 3), RestBlocks(3)},
       {{"A4", -2, 2}, {"G4", -2, 2}}},
      {"silence gives no note", {Rest(2.0)}, {}},
  };
  for (const PassageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<HeldNote> notes = SegmentNotes(Readings(c.Passage));
    ASSERT_EQ(notes.size(), c.Notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const HeldNote& note = notes[i];
      const ExpectedNote& expected = c.Notes[i];
      SCOPED_TRACE(expected.Label);
      EXPECT_EQ(note.Label(), expected.Label);
      EXPECT_GE(note.MedianCents, expected.LowestMedian);
      EXPECT_LE(note.MedianCents, expected.HighestMedian);
      EXPECT_LE(note.LowCents, note.MedianCents);
      EXPECT_GE(note.HighCents, note.MedianCents);
      EXPECT_GE(note.HighCents - note.LowCents, expected.LeastSpread);
      EXPECT_LE(note.HighCents - note.LowCents, expected.MostSpread);
    }
  }
}

// The blocks a note spans and reads: a dropout inside it lowers its read share, and its time
// runs from its first reading to its last.
TEST(HeldNotes, DropoutCountsInTheNoteButNotAsRead) {
  const std::vector<HeldNote> notes =
      SegmentNotes(Readings({RestBlocks(3), HoldBlocks(kE4, 8), RestBlocks(2), HoldBlocks(kE4, 8)}));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].FirstBlock, 3);
  EXPECT_EQ(notes[0].Blocks, 18);
  EXPECT_EQ(notes[0].ReadBlocks, 16);
  EXPECT_DOUBLE_EQ(notes[0].ReadShare(), 16.0 / 18.0);
}

// Segmentation on readings made by hand: a change of note, even of octave only, starts a new one.
TEST(HeldNotes, ANewNoteStartsWhereTheNameOrOctaveChanges) {
  const auto read = [](int midi) {
    PitchReading reading = ReadPitch(static_cast<float>(Hz(midi)));
    return reading;
  };
  const std::vector<PitchReading> readings = {read(kA4), read(kA4), read(kA4),
                                              read(kA3), read(kA3), read(kA3),
                                              read(kA4), read(kA4), read(kA4)};
  const std::vector<HeldNote> notes = SegmentNotes(readings);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].Label(), "A4");
  EXPECT_EQ(notes[1].Label(), "A3");
  EXPECT_EQ(notes[1].FirstBlock, 3);
  EXPECT_EQ(notes[2].Label(), "A4");
}

// The note and octave agree with the tuner's own naming, boundaries included, and the cents
// keep their fraction within the note's half semitones.
TEST(ReadPitch, NamesAsTheTunerDoesWithOctaves) {
  struct Case {
    float Hz;
    const char* Label;
    double Cents;
  };
  const Case cases[] = {
      {440.0f, "A4", 0.0},       {261.63f, "C4", 0.0},      {246.94f, "B3", 0.0},
      {16.0f, "C0", -37.6},      {452.9f, "A#4", -50.0},    {452.0f, "A4", 46.6},
      {27.5f, "A0", 0.0},        {4186.0f, "C8", 0.0},      {466.16f, "A#4", -0.0},
  };
  for (const Case& c : cases) {
    const PitchReading reading = ReadPitch(c.Hz);
    EXPECT_EQ(NoteLabel(reading.Name, reading.Octave), c.Label) << c.Hz;
    EXPECT_EQ(reading.Name, NameNote(c.Hz).NoteName) << c.Hz;
    EXPECT_EQ(NoteLabel(reading.Note), c.Label) << c.Hz;
    EXPECT_NEAR(reading.Cents, c.Cents, 0.1) << c.Hz;
    EXPECT_GE(reading.Cents, -50.0) << c.Hz;
    EXPECT_LT(reading.Cents, 50.0) << c.Hz;
  }
}

TEST(NearestRankPercentile, PicksAValueGiven) {
  struct Case {
    std::vector<double> Values;
    int Percent;
    double Expected;
  };
  const Case cases[] = {
      {{5, 1, 4, 2, 3}, 50, 3},  {{4, 1, 3, 2}, 50, 2},     {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, 1},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 90, 9}, {{7}, 10, 7}, {{7}, 90, 7}, {{}, 50, 0},
  };
  for (Case c : cases) {
    EXPECT_EQ(NearestRankPercentile(c.Values, c.Percent), c.Expected) << c.Percent;
  }
}

}  // namespace
