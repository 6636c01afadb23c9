// AnalyseBlock and NameNote against a plain, sample-by-sample working of the same method written
// here from its steps, field by field. The block is the input's bytes as little-endian samples,
// repeated from the start when there are fewer than a block's worth, so short inputs make
// periodic signals. Four more bytes, when present, pick a frequency for NameNote on its own.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "block_analysis.h"
#include "note_naming.h"
#include "sample_block.h"

namespace {

// Turns each input into one block, analyses it with AnalyseBlock and again with Analyse, and
// compares the two results field by field. Integers must be equal and the frequency must match bit
// for bit. A stable frequency then goes through NameNote and Name in the same way, as does one
// picked straight from the input's extra bytes. The first difference is printed and aborts the
// process, which is how the fuzzer learns of a failing input. Nothing is kept from one input to
// the next.
struct Reference {
  std::int32_t LevelAll = 0, LevelCore = 0, Threshold = 0;
  std::vector<std::int32_t> Crossings;
  std::int32_t Periods = -1, FirstCrossing = -1, LastCrossing = 0;
  float Frequency = 0.0f;
  bool Stable = false, Overload = false;
};

// Gives the integer square root, rounded down: 10 gives 3. The largest mean square of 16-bit
// samples is 32768 squared, or 2^30, so the root lies well inside the upper bound of 65536.
std::int32_t LargestRootAtMost(std::int64_t mean_square) {
  std::int64_t r = 0;
  // Binary search: no floating point, nothing shared with the code under test.
  std::int64_t low = 0, high = 1 << 16;
  while (low <= high) {
    const std::int64_t mid = (low + high) / 2;
    if (mid * mid <= mean_square) {
      r = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return static_cast<std::int32_t>(r);
}

// Root mean square over begin up to but not including end, rounded down twice: in the division and
// in the root. A single square reaches at most 2^30 and fits 32 bits, but a sum of 4096 of them
// needs 64.
std::int32_t Level(const SampleBlock& block, int begin, int end) {
  std::int64_t sum = 0;
  for (int i = begin; i < end; ++i) {
    const std::int32_t square =
        block[static_cast<std::size_t>(i)] * block[static_cast<std::size_t>(i)];
    sum += square;
  }
  return LargestRootAtMost(sum / (end - begin));
}

Reference Analyse(const SampleBlock& block) {
  Reference a;
  a.LevelAll = Level(block, 0, 4096);
  // The core leaves out 256 samples at either end. Its level sets the threshold: a level of 10
  // gives 2, not 3, because the double nearest 0.3 lies slightly below it and the product is
  // truncated.
  a.LevelCore = Level(block, 256, 3840);
  // The level times the double nearest 0.3, kept to a 64-bit significand, truncated.
  a.Threshold = static_cast<std::int32_t>(static_cast<long double>(a.LevelCore) *
                                          static_cast<long double>(0.3));
  // The signal must pass below -Threshold before a rise above +Threshold counts, so small wobbles
  // around zero add no crossings. Both tests are strict, so a block of zeros, whose threshold is
  // 0, has none.
  int state = +1;
  for (int i = 256; i < 3840; ++i) {
    const std::int32_t s = block[static_cast<std::size_t>(i)];
    if (state == +1 && s < -a.Threshold) {
      state = -1;
    } else if (state == -1 && s > a.Threshold) {
      state = +1;
      // Starting from -1, the first crossing makes this 0, so it counts the gaps between
      // crossings, one fewer than the crossings themselves.
      ++a.Periods;
      if (a.Periods == 0) a.FirstCrossing = i;
      a.LastCrossing = i;
      a.Crossings.push_back(i);
    }
  }
  // The first test catches a single crossing. With none, the fields still hold -1 and 0, which
  // differ, and the second test catches that.
  if (a.LastCrossing == a.FirstCrossing || a.LastCrossing <= 0) {
    a.Frequency = 0.0f;
  } else {
    // Ten periods over 1000 samples give 441000 / 1000 = 441 Hz. Crossings are at least two
    // samples apart, so the product stays far inside 32 bits.
    const std::int32_t product = a.Periods * 44100;
    a.Frequency = static_cast<float>(static_cast<long double>(product) /
                                     static_cast<long double>(a.LastCrossing - a.FirstCrossing));
  }
  a.Stable = a.Frequency >= 16.0f;
  if (a.Periods > 0) {
    const std::int32_t average = (a.LastCrossing - a.FirstCrossing) / a.Periods;
    // Both divisions truncate. An average of 100 samples allows 4 either way, so gaps of 96 to 104
    // pass; below 50 the allowance is 2.
    const std::int32_t tolerance = average / 50 + 2;
    for (std::int32_t j = 0; j < a.Periods; ++j) {
      // Crossings holds Periods + 1 entries, so j + 1 stays in range.
      const std::int32_t gap =
          a.Crossings[static_cast<std::size_t>(j) + 1] - a.Crossings[static_cast<std::size_t>(j)];
      const std::int32_t off = gap - average;
      if ((off < 0 ? -off : off) > tolerance) a.Stable = false;
    }
  }
  a.Overload = a.LevelCore > 16000;
  return a;
}

struct Note {
  std::string Name;
  std::int32_t Cents = 0;
  std::string Text;
};

Note Name(float frequency) {
  static const char* const names[12] = {"A",  "A#", "B", "C",  "C#", "D",
                                        "D#", "E",  "F", "F#", "G",  "G#"};
  // Narrowing r and l to double can decide the last cent. For 440 Hz r is 4, but its narrowed
  // logarithm lies just under 2 ln 2, so h becomes 7249 and the note reads A, -1.
  const double r = static_cast<double>(static_cast<long double>(frequency) * (1.0L / 110.0L));
  const double l = static_cast<double>(std::log(static_cast<long double>(r)));
  const long double ln2 = 0.693147180559945309417232121458176568L;
  const long double quotient = static_cast<long double>(l) / ln2;
  const long double product = quotient * 12.0L;
  const long double s = product + 48.0L;
  const long double hundred_s = s * 100.0L;
  // Adding 50 puts the note boundaries halfway between semitones, with cents from -50 to 49. For
  // 450 Hz hundred_s is about 7238.9 and h is 7288: 72 % 12 gives A, and 88 - 50 gives +38. From
  // 16 Hz up h is positive, so neither remainder goes negative.
  const std::int32_t h = static_cast<std::int32_t>(hundred_s) + 50;
  Note note;
  note.Name = names[(h / 100) % 12];
  note.Cents = h % 100 - 50;
  char text[16];
  std::snprintf(text, sizeof text, " %i%%", note.Cents);
  // The plus sign replaces the leading space, which zero and negative values keep: "+38%", " 0%",
  // " -1%".
  if (note.Cents > 0) text[0] = '+';
  note.Text = text;
  return note;
}

[[noreturn]] void Mismatch(const char* field, long long ours, long long reference) {
  std::fprintf(stderr, "mismatch in %s: AnalyseBlock/NameNote %lld, reference %lld\n", field, ours,
               reference);
  std::abort();
}

void Expect(const char* field, long long ours, long long reference) {
  if (ours != reference) Mismatch(field, ours, reference);
}

// Comparing bits rather than values lets no rounding difference through.
std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void CompareNote(float frequency) {
  const NoteReading ours = NameNote(frequency);
  const Note reference = Name(frequency);
  if (ours.NoteName != reference.Name || ours.Cents != reference.Cents ||
      ours.CentsText != reference.Text) {
    std::fprintf(stderr, "NameNote(%.9g): %s %d '%s', reference %s %d '%s'\n",
                 static_cast<double>(frequency), ours.NoteName.c_str(), ours.Cents,
                 ours.CentsText.c_str(), reference.Name.c_str(), reference.Cents,
                 reference.Text.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Rounded down to an even count, so that at + 1 below stays within the bytes used: 5 bytes
  // become 4, two samples repeated through the block.
  const std::size_t block_bytes =
      size < 2 * kBlockLength ? size & ~std::size_t{1} : 2 * kBlockLength;
  SampleBlock block;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const std::size_t at = (2 * i) % block_bytes;
    block[i] =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8)));
  }
  const BlockAnalysis ours = AnalyseBlock(block);
  const Reference reference = Analyse(block);
  Expect("LevelAll", ours.LevelAll, reference.LevelAll);
  Expect("LevelCore", ours.LevelCore, reference.LevelCore);
  Expect("Threshold", ours.Threshold, reference.Threshold);
  // The counts are compared before the entries, so the loop reads only crossings that both sides
  // have.
  Expect("CrossingCount", ours.CrossingCount, static_cast<long long>(reference.Crossings.size()));
  for (std::size_t j = 0; j < reference.Crossings.size(); ++j) {
    Expect("Crossings", ours.Crossings[j], reference.Crossings[j]);
  }
  Expect("Periods", ours.Periods, reference.Periods);
  Expect("FirstCrossing", ours.FirstCrossing, reference.FirstCrossing);
  Expect("LastCrossing", ours.LastCrossing, reference.LastCrossing);
  Expect("Frequency bits", Bits(ours.Frequency), Bits(reference.Frequency));
  Expect("Stable", ours.Stable, reference.Stable);
  Expect("Overload", ours.Overload, reference.Overload);
  // A stable frequency is at least 16 Hz; an unstable one may be 0, which has no logarithm.
  if (ours.Stable) CompareNote(ours.Frequency);

  // Any float a stable reading can hold, 16 Hz to 22,050 Hz, each equally likely: their bit
  // patterns are consecutive integers.
  if (size >= 2 * kBlockLength + 4) {
    std::uint32_t pick;
    std::memcpy(&pick, data + 2 * kBlockLength, sizeof pick);
    const std::uint32_t lowest = Bits(16.0f), highest = Bits(22050.0f);
    // The + 1 makes the upper end reachable: a pick of 0 gives 16 Hz, and highest - lowest gives
    // 22,050 Hz.
    const std::uint32_t bits = lowest + pick % (highest - lowest + 1);
    float frequency;
    std::memcpy(&frequency, &bits, sizeof frequency);
    CompareNote(frequency);
  }
  return 0;
}
