// The window's strum view on synthetic strums: six plucked strings, each detuned by a random
// amount in -30..+30 cents, fed in the capture's blocks of 4096 samples to the refiner the view
// uses. For each of a strum's readings in turn: when it came (seconds of sound after the strum's
// start, at the end of the block that brought it), and the share of strings read within 3 cents
// of the truth and beyond 10 (a string left unread counts as beyond).
//
// Usage: strum_view_eval [STRUMS [SEED [FIRST_SECONDS [EVERY_SECONDS]]]]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "strum_refiner.h"
#include "strum_signals.h"

namespace {

struct Tally {
  int strums = 0, within3 = 0, beyond10 = 0, strings = 0;
  double latest = 0, came = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int strums = argc > 1 ? std::atoi(argv[1]) : 100;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  RefineParameters parameters;
  if (argc > 3) parameters.FirstSeconds = std::atof(argv[3]);
  if (argc > 4) parameters.EverySeconds = std::atof(argv[4]);
  std::vector<StrumString> strings;
  for (int s = 0; s < 6; ++s) strings.push_back({kGuitarNames[s], kGuitarTargets[s]});

  std::mt19937 random(seed);
  std::uniform_real_distribution<double> detune(-30, 30);
  std::uniform_real_distribution<double> inharmonic(0, 1.5e-4);
  constexpr double kLead = 0.3;
  std::map<int, Tally> tallies;
  int missed = 0;
  for (int n = 0; n < strums; ++n) {
    std::vector<double> cents(6);
    for (double& c : cents) c = detune(random);
    const auto samples = GuitarStrum(cents, 4.0, kLead, seed * 100000 + static_cast<unsigned>(n),
                                     inharmonic(random));
    StrumRefiner refiner(strings, parameters);
    bool any = false;
    for (std::size_t at = 0; at + 4096 <= samples.size(); at += 4096) {
      for (const StrumUpdate& update : refiner.Push(std::span(samples).subspan(at, 4096))) {
        any = true;
        Tally& tally = tallies[update.Reading];
        ++tally.strums;
        const double came = static_cast<double>(at + 4096) / 44100 - kLead;
        tally.came += came;
        tally.latest = std::max(tally.latest, came);
        for (std::size_t s = 0; s < 6; ++s) {
          ++tally.strings;
          const auto& r = update.Strings[s];
          const double error = r.Cents ? std::abs(*r.Cents - cents[s]) : 1e9;
          tally.within3 += error <= 3 ? 1 : 0;
          tally.beyond10 += error > 10 ? 1 : 0;
        }
      }
    }
    missed += any ? 0 : 1;
  }
  std::printf("first reading after %.2f s of a strum, then every %.2f s; %d strums, %d unread\n",
              parameters.FirstSeconds, parameters.EverySeconds, strums, missed);
  std::printf("reading  strums  came (mean, latest s)  within 3 c  beyond 10 c\n");
  for (const auto& [reading, tally] : tallies) {
    std::printf("%7d  %6d  %10.2f %7.2f      %8.1f %%  %9.1f %%\n", reading, tally.strums,
                tally.came / tally.strums, tally.latest, 100.0 * tally.within3 / tally.strings,
                100.0 * tally.beyond10 / tally.strings);
  }
  return 0;
}
