// Steady tones under pink noise a few dB below them: per tone and level, the share of blocks the
// assisted reader reads and how many of its readings name another pitch (more than 50 cents off:
// an octave or a twelfth low by chance, most often), over stretches of noise from many seeds.
// Usage: noisy_tones [SEEDS [FIRST_SEED]]  (default 40 seeds from 1)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "sounds.h"

namespace {

using Partials = std::vector<std::pair<int, double>>;

Partials Sawtooth(double hz) {
  Partials p;
  for (int k = 1; k * hz < 6000; ++k) p.push_back({k, 4000.0 / k});
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  const long seeds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 40;
  const long first = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1;
  if (seeds <= 0 || first < 0) {
    std::fprintf(stderr, "usage: noisy_tones [SEEDS [FIRST_SEED]]\n");
    return 2;
  }
  const struct {
    const char* name;
    double hz;
    Partials partials;
  } tones[] = {
      {"A2 sawtooth", 110, Sawtooth(110)},
      {"A3 strong 2nd", 220, {{1, 1200}, {2, 4000}, {3, 1600}, {4, 800}, {5, 400}}},
      {"E2 weak fund.", 82.41, sounds::WeakFundamental(4000)},
      {"C2 sawtooth", 65.41, Sawtooth(65.41)},
      {"D3 sawtooth", 146.8, Sawtooth(146.8)},
      {"B2 weak fund.", 123.5, sounds::WeakFundamental(4000)},
  };
  constexpr int kBlocks = 6;
  int all_read = 0, all_wrong = 0, all_blocks = 0;
  std::printf("%-6s %-14s %7s %s\n", "below", "tone", "read", "wrong");
  for (const double db : {6.0, 8.0, 10.0, 12.0, 15.0}) {
    for (const auto& tone : tones) {
      int read = 0, wrong = 0, blocks = 0;
      for (long seed = first; seed < first + seeds; ++seed) {
        const auto readings = sounds::ReadStream(
            sounds::FadingUnderPinkNoise(tone.hz, tone.partials, 1.0, db,
                                         static_cast<std::uint32_t>(seed), kBlocks),
            kBlocks);
        for (const AssistedAnalysis& a : readings) {
          ++blocks;
          if (!a.Analysis.Stable) continue;
          ++read;
          wrong += std::abs(sounds::Cents(a.Analysis.Frequency, tone.hz)) > 50;
        }
      }
      std::printf("%3.0f dB %-14s %6.1f%% %d of %d\n", db, tone.name, 100.0 * read / blocks, wrong,
                  read);
      all_read += read;
      all_wrong += wrong;
      all_blocks += blocks;
    }
  }
  std::printf("all              %6.1f%% %d of %d\n", 100.0 * all_read / all_blocks, all_wrong,
              all_read);
}
