// Each threshold of the assisted reading sits where a value below it and one above it both change
// a reading for the worse: the looser one reads what should stay unread (an attack, noise, too
// short a stretch, too few periods) or takes the wrong octave, the stricter one loses a right
// reading. Every sound here lies near one threshold, so that halving or doubling it (one step for
// the small counts) shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <utility>
#include <vector>

#include "assisted_analysis.h"
#include "sounds.h"

namespace {

using sounds::Cents;
using sounds::ReadStream;
using sounds::Sound;
using sounds::StruckOverAPassingOctaveBelow;
using sounds::Tone;
using sounds::WeakFundamental;
using sounds::WithHeldPinkNoise;
using sounds::WithWhiteNoise;
using Partials = std::vector<std::pair<int, double>>;

enum class Outcome { kUnread, kRight, kWrong };

void PrintTo(Outcome o, std::ostream* os) {
  *os << (o == Outcome::kUnread ? "unread" : o == Outcome::kRight ? "right" : "wrong");
}

// A sound played to the reader, of which the last of `blocks` blocks is judged: right within 50
// cents of the pitch, or of the range a slide passes through.
struct Played {
  Sound sound;
  double low_hz, high_hz;
  int blocks = 1;
  double cents = 50;  // how near: within this of the pitch or range
};

Outcome Judge(const Played& p, const AssistThresholds& t) {
  const AssistedAnalysis a = ReadStream(p.sound, p.blocks, t).back();
  if (!a.Analysis.Stable) return Outcome::kUnread;
  const float f = a.Analysis.Frequency;
  return Cents(f, p.low_hz) > -p.cents && Cents(f, p.high_hz) < p.cents ? Outcome::kRight
                                                                        : Outcome::kWrong;
}

Played Held(double hz, const Partials& partials, int blocks = 1) {
  return {Tone(hz, partials), hz, hz, blocks};
}

// The 2nd harmonic strongest, the fundamental at 0.3 of it.
Partials StrongSecond(double scale) {
  return {{1, 0.3 * scale}, {2, scale}, {3, 0.4 * scale}, {4, 0.2 * scale}, {5, 0.1 * scale}};
}

// The 4th harmonic strongest: four crossings a period, which the exact method never reads steady.
Partials FourCrossings(double scale) {
  return {{1, 0.2 * scale}, {2, 0.3 * scale}, {3, 0.7 * scale}, {4, scale},
          {5, 0.6 * scale}, {6, 0.3 * scale}, {7, 0.15 * scale}};
}

Partials Sawtooth(double hz, double scale) {
  Partials p;
  for (int k = 1; k * hz < 6000; ++k) p.push_back({k, scale / k});
  return p;
}

// Held at `hz` up to sample `held` of a lone block, then sliding up by `slide` of it to the end.
Played HeldThenSliding(double hz, const Partials& partials, int held, double slide) {
  const Sound s = [=](std::int64_t n) {
    const double i = static_cast<double>(n);
    const double d = i - held, rest = kBlockLength - held;
    const double cycles = i < held ? hz * i : hz * held + hz * (d + slide * d * d / (2 * rest));
    const double t = 2 * std::numbers::pi * cycles / kSampleRate;
    double v = 0;
    for (const auto& [k, a] : partials) v += a * std::sin(k * t + 0.3 * k);
    return v;
  };
  return {s, hz, hz * (1 + slide), 1};
}

// Held through a lone block, with white noise of `peak` over its samples [from, to): the crossings
// scatter there while the pitch stays put, so the even stretch ends at the noise.
Played NoisyOver(double hz, const Partials& partials, int peak, int from, int to,
                 std::uint32_t seed) {
  const Sound tone = Tone(hz, partials);
  const Sound noisy = WithWhiteNoise(tone, peak, seed, 1);
  const Sound s = [=](std::int64_t n) { return n >= from && n < to ? noisy(n) : tone(n); };
  return {s, hz, hz, 1};
}

// A note struck an eighth into the core of a lone block, over a faint ring of it at `level`.
Played StruckAnEighthIn(double hz, const Partials& partials, double level) {
  const Sound tone = Tone(hz, partials);
  const Sound s = [tone, level](std::int64_t n) {
    return n < kCoreBegin + (kCoreEnd - kCoreBegin) / 8 ? level * tone(n) : tone(n);
  };
  return {s, hz, hz, 1};
}

// A tone that steps from `before` to full level at the start of its third block, the last read.
Played Stepping(double before) {
  const Sound tone = Tone(196.0, FourCrossings(3000));
  const Sound s = [tone, before](std::int64_t n) {
    return tone(n) * (n < 2 * kBlockLength ? before : 1.0);
  };
  return {s, 196, 196, 3};
}

// A level that wavers by `depth` every `every` periods (a sample's loop, a resonance): the block
// repeats a little better after that many periods than after one.
Played Wavering(double hz, int every, double depth) {
  const Sound tone = Tone(hz, FourCrossings(4000));
  const Sound s = [=](std::int64_t n) {
    const double t = 2 * std::numbers::pi * hz / every * static_cast<double>(n) / kSampleRate;
    return tone(n) * (1 + depth * std::sin(t));
  };
  return {s, hz, hz, 3};
}

// A note of 2g with four crossings a period, and its fifth at `fifth` of its level: together
// they repeat at g, an octave below the note, as under an organ's quint.
Played WithItsFifth(double g, double fifth) {
  Partials p;
  for (const auto& [k, a] : FourCrossings(4000)) p.push_back({2 * k, a});
  for (const auto& [k, a] : StrongSecond(4000 * fifth)) p.push_back({3 * k, a});
  return Held(g, p);
}

// The even harmonics of f (four crossings a period of 2f) over its faint fundamental and 3rd: all
// but the fundamental's part repeats every half period.
Played FaintOddHarmonics(double f, double amplitude) {
  Partials p{{1, amplitude}, {3, amplitude / 2}};
  for (const auto& [k, a] : FourCrossings(4000)) p.push_back({2 * k, a});
  return Held(f, p);
}

// A low note whose fundamental is at `share` of its 2nd harmonic, under white noise.
Played UnderItsOctave(double hz, double share, const Partials& upper, int noise,
                      std::uint32_t seed) {
  Partials p{{1, 4000 * share}, {2, 4000}, {3, 2000 * share}};
  p.insert(p.end(), upper.begin(), upper.end());
  return {WithWhiteNoise(Tone(hz, p), noise, seed), hz, hz, 3};
}

// Struck 1000 samples into the first of two blocks, over a part an octave below that dies away.
Played StruckOverItsOctave(double hz, double part, double part_decay) {
  return {StruckOverAPassingOctaveBelow(hz, part, 20000, part_decay, 1000), hz, hz, 2};
}

// Three blocks of a note held over a part an octave below it (as StruckOverItsOctave's) that stops
// `stop` tenths into the last half of the third block's core.
Played OctaveBelowStopping(double hz, double part, int stop) {
  const Sound note = Tone(hz, WeakFundamental(4000));
  const Sound below = Tone(hz / 2, {{1, part}, {3, part / 2}, {5, part / 4}});
  constexpr int kHalfCore = (kCoreEnd - kCoreBegin) / 2;
  const std::int64_t end = 2 * kBlockLength + kCoreBegin + kHalfCore + kHalfCore * stop / 10;
  const Sound s = [=](std::int64_t n) { return note(n) + (n < end ? below(n) : 0.0); };
  return {s, hz, hz, 3};
}

// A low string's note (its 2nd harmonic near the fundamental, the 4th and 6th strong) with the 2nd
// and 3rd harmonics of a note 23 semitones below ringing on at `ring`, under white noise: what
// repeats at neither period lies below the fundamental. The third block judged, within `cents`.
Played RingingUnder(double hz, double ring, int noise, std::uint32_t seed, double cents = 50) {
  const Sound note = Tone(
      hz, {{1, 4000}, {2, 3080}, {3, 920}, {4, 1600}, {5, 480}, {6, 1640}, {7, 640}, {8, 480}});
  const Sound under = Tone(hz * std::pow(2.0, -23.0 / 12), {{2, ring}, {3, ring}});
  const Sound both = [=](std::int64_t n) { return note(n) + under(n); };
  return {WithWhiteNoise(both, noise, seed), hz, hz, 3, cents};
}

Played InPinkNoise(double hz, const Partials& partials, int amplitude, std::uint32_t seed) {
  return {WithHeldPinkNoise(Tone(hz, partials), amplitude, seed), hz, hz, 1};
}

Played InWhiteNoise(double hz, const Partials& partials, int peak, std::uint32_t seed) {
  return {WithWhiteNoise(Tone(hz, partials), peak, seed), hz, hz, 1};
}

// An A2 sawtooth fading under pink noise 12 dB below its first level, the last of `blocks` judged
// within `cents`.
Played FadingA2(double fade, std::uint32_t seed, int blocks, double cents = 50) {
  return {sounds::FadingUnderPinkNoise(110, Sawtooth(110, 4000), fade, 12, seed, blocks), 110, 110,
          blocks, cents};
}

// An A2 crossfaded to A3 under noise: block 3 sounds A3 alone, hidden from the single-block steps.
Played MovingUpAnOctave(std::uint32_t seed) {
  return {sounds::HeldA2ThenChanged(Tone(220, Sawtooth(110, 4000)), seed, 4), 220, 220, 4};
}

// The same sound with white noise of `peak` over its one block.
Played UnderWhiteNoise(Played played, int peak, std::uint32_t seed) {
  played.sound = WithWhiteNoise(played.sound, peak, seed, 1);
  return played;
}

// The same sound, judged against another pitch.
Played HeardAt(Played played, double hz) {
  played.low_hz = played.high_hz = hz;
  return played;
}

// A value of one threshold, and a sound whose reading it changes: what the production value makes
// of the sound, and what this value makes of it.
struct Side {
  std::int32_t value;
  Played played;
  Outcome production, changed;
  const char* why;
};

struct Pin {
  const char* name;
  std::int32_t AssistThresholds::*field;
  Side below, above;
};

}  // namespace

TEST(AssistThresholds, EachSitsWhereALooserAndAStricterValueBothDoHarm) {
  constexpr std::int32_t kOne = kClarityOne;
  using enum Outcome;
  const Pin pins[] = {
      {"MinPeriods",
       &AssistThresholds::MinPeriods,
       {2, Held(30.8677, WeakFundamental(4000)), kUnread, kRight,
        "one block of a low B holds two and a half periods: too few"},
       {4, Held(23.0, WeakFundamental(4000), 3), kRight, kUnread,
        "a 23 Hz tone over two blocks holds four less a quarter"}},
      {"VouchedClarity",
       &AssistThresholds::VouchedClarity,
       {kOne * 4 / 10, InPinkNoise(82.4, Sawtooth(82.4, 3000), 10000, 23), kUnread, kWrong,
        "crossings vouch for a period that pink noise hides: two periods taken for one"},
       {kOne * 85 / 100, UnderItsOctave(55, 0.25, {{4, 2500}, {6, 1500}, {8, 800}}, 3000, 1),
        kRight, kUnread, "a low A in noise whose crossings vouch for its period"}},
      {"UnvouchedClarity",
       &AssistThresholds::UnvouchedClarity,
       {kOne * 7 / 10, InPinkNoise(440, Sawtooth(440, 3000), 10000, 28), kUnread, kWrong,
        "no crossings vouch, and through pink noise the measure takes four periods for one"},
       {kOne * 925 / 1000, InWhiteNoise(82.4, WeakFundamental(4000), 3000, 1), kRight, kUnread,
        "a low E in white noise, clear enough without its crossings"}},
      {"RepetitionSlack",
       &AssistThresholds::RepetitionSlack,
       {kOne / 100, Wavering(660, 3, 0.2), kRight, kWrong,
        "a level wavering every third period: three periods repeat a little better, a twelfth low"},
       {kOne / 25, FaintOddHarmonics(441, 800), kRight, kWrong,
        "the half period repeats but for a faint fundamental: an octave up"}},
      {"ClearerBelow",
       &AssistThresholds::ClearerBelow,
       {kOne / 200, Wavering(146.8, 2, 0.3), kRight, kWrong,
        "a level wavering every second period: twice the period repeats a little better, an "
        "octave low"},
       {kOne / 50, WithItsFifth(55, 0.3), kRight, kWrong,
        "a note and its fifth repeat only an octave below the note, which is read instead"}},
      {"NoisyShortfall",
       &AssistThresholds::NoisyShortfall,
       {kOne / 40, InPinkNoise(196, FourCrossings(3000), 6000, 9), kUnread, kWrong,
        "through noise, half the period repeats nearly as well: in doubt, and an octave low"},
       {kOne / 10, UnderItsOctave(55, 0.25, {{4, 2500}, {6, 1500}, {8, 800}}, 3000, 1), kRight,
        kUnread, "half the period of a low A in noise repeats less well, though not by much"}},
      {"ChanceShare",
       &AssistThresholds::ChanceShare,
       {1, UnderWhiteNoise(WithItsFifth(65.4, 0.5), 2000, 1), kRight, kUnread,
        "a note and its fifth under noise, repeating an octave below the note: twice the note's "
        "period leads it by less than its own shortfall, but not by less than half of it"},
       {3, FadingA2(1, 8, 2), kUnread, kWrong,
        "through noise, twice the period repeats a little better by chance, leading it by two "
        "fifths of its shortfall: an octave low"}},
      {"NearHighestShift",
       &AssistThresholds::NearHighestShift,
       {1,
        Held(260.173126,
             {{1, 181}, {2, 3}, {3, 19}, {4, 906}, {5, 612}, {6, 2702}, {7, 1838}, {8, 2581}}),
        kRight, kWrong,
        "a weak fundamental: a lesser coarse peak counts as near, and five periods are taken"},
       {3,
        Held(1237.346684,
             {{1, 755}, {2, 1460}, {3, 1390}, {4, 3475}, {5, 2526}, {6, 1786}, {7, 3975}, {8, 62}}),
        kRight, kWrong,
        "a high note whose first coarse peak no longer counts as near: eleven periods are taken"}},
      {"QuietPart",
       &AssistThresholds::QuietPart,
       {8, StruckAnEighthIn(220, StrongSecond(4000), 0.3), kRight, kUnread,
        "the first eighth holds 9 % of its share: the note sounds there"},
       {32, StruckAnEighthIn(220, StrongSecond(4000), 0.2), kUnread, kRight,
        "the first eighth holds 4 % of its share: the note has not begun there"}},
      {"DeepStretch",
       &AssistThresholds::DeepStretch,
       {896, NoisyOver(110, WeakFundamental(4000), 6000, 2048, 3072, 1), kUnread, kRight,
        "noise from the core's middle to four fifths of it: low-passed an octave below its "
        "periods, they stay even over two fifths of the core only"},
       {3584, NoisyOver(220, WeakFundamental(4000), 6000, 0, 1536, 1), kRight, kUnread,
        "noise over the core's first third: low-passed an octave below its periods, they stay "
        "even over the rest, three fifths of the core"}},
      {"SmoothStretch",
       &AssistThresholds::SmoothStretch,
       {1344, NoisyOver(196, FourCrossings(3000), 8000, 3072, 4096, 1), kUnread, kWrong,
        "loud noise over the core's last fifth: low-passed at its periods, they stay even over "
        "seven tenths of the core, and vouched for so, three periods are taken: a twelfth low"},
       {5376, HeldThenSliding(110, StrongSecond(4000), 3000, 0.4), kRight, kUnread,
        "even periods over three quarters of the core, low-passed at them"}},
      {"AttackRise",
       &AssistThresholds::AttackRise,
       {2, Stepping(0.6), kRight, kUnread, "rising 2.8-fold in energy: a note played louder"},
       {8, Stepping(0.4), kUnread, kRight,
        "rising 6-fold in energy: an attack, its pitch not settled"}},
      {"HalfPeriodClarity",
       &AssistThresholds::HalfPeriodClarity,
       {kOne / 4, Held(30.8677, WeakFundamental(4000), 3), kRight, kUnread,
        "a low B whose weak fundamental lets half its period repeat fairly well"},
       {kOne * 3 / 4,
        HeardAt(UnderItsOctave(24, 0.3, {{4, 2500}, {6, 1500}, {8, 800}, {10, 500}, {12, 300}},
                               5000, 3),
                48),
        kUnread, kWrong, "48 Hz over a fainter 24 Hz in loud noise: the octave below is read"}},
      {"HalfDoubt",
       &AssistThresholds::HalfDoubt,
       {kOne / 20, StruckOverItsOctave(82.4, 3000, 4000), kUnread, kWrong,
        "a passing part an octave below, half the period repeating within a tenth of it but not "
        "a twentieth: no longer in doubt, the octave below is read"},
       {kOne / 5, HeardAt(StruckOverItsOctave(82.4, 2000, 10000), 41.2), kRight, kUnread,
        "41.2 Hz whose odd harmonics die away faster than its even ones: half its period repeats "
        "within a fifth of it, not a tenth"}},
      {"HalfFade",
       &AssistThresholds::HalfFade,
       {2, HeardAt(OctaveBelowStopping(82.4, 1000, 4), 41.2), kRight, kUnread,
        "41.2 Hz held, its odd harmonics stopping two fifths of the way through the core's last "
        "half"},
       {10, OctaveBelowStopping(82.4, 1000, 3), kUnread, kWrong,
        "a part an octave below stopping a third of the way through the core's last half: read "
        "an octave low"}},
      {"HeldClarity",
       &AssistThresholds::HeldClarity,
       {kOne * 3 / 10, FadingA2(0.6, 2, 6, 5), kUnread, kWrong,
        "a note faded 13 dB below the noise: held, but 8 cents off"},
       {kOne * 8 / 10, FadingA2(0.7, 3, 5), kRight, kUnread,
        "a note fading under noise, held at its pitch"}},
      {"HeldPartGap",
       &AssistThresholds::HeldPartGap,
       {kOne / 64, MovingUpAnOctave(5), kUnread, kWrong,
        "a note moved up an octave under noise, held at the old one"},
       {kOne / 4,
        {sounds::FadingUnderPinkNoise(110, StrongSecond(4000), 0.7, 12, 4, 5), 110, 110, 5},
        kRight,
        kUnread,
        "a fading note whose half period repeats fairly well, held at its pitch"}},
      {"TiltedClarity",
       &AssistThresholds::TiltedClarity,
       {kOne * 9 / 10, RingingUnder(55, 1000, 1500, 3, 5), kUnread, kWrong,
        "weighted to its harmonics, the noise still spoils the period: read 6 cents off"},
       {kOne * 975 / 1000, RingingUnder(82.4, 2000, 1000, 1), kRight, kUnread,
        "a low E over another string ringing on, in faint noise: weighted to its harmonics, it "
        "repeats with 0.96"}},
  };
  for (const Pin& p : pins) {
    for (const Side* side : {&p.below, &p.above}) {
      SCOPED_TRACE(testing::Message() << p.name << " = " << side->value << ": " << side->why);
      AssistThresholds changed;
      changed.*p.field = side->value;
      const Outcome production = Judge(side->played, kAssistThresholds);
      const Outcome under_change = Judge(side->played, changed);
      EXPECT_EQ(production, side->production);
      EXPECT_EQ(under_change, side->changed);
    }
  }
}
