// The strum check on synthetic strums: six plucked strings, each detuned by a random amount in
// -30..+30 cents, with random pluck points, loudness, inharmonicity and phases. Prints the share
// of strings read within 3 cents of the truth and beyond 10 (a string left unread counts as
// beyond), by string and over all, and the processor time an estimate takes.
//
// Usage: strum_eval [STRUMS] [SEED]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "strum_estimate.h"
#include "strum_signals.h"

// Each round draws six detunings, synthesises one strum from them, runs the estimator on it and
// scores every reading against the detuning it was made from. One estimator serves the whole run.
// Counts build up by string, in arrays sharing the index of the guitar names, and become
// percentages only after the last strum. STRUM_EVAL_VERBOSE adds a line for each string read more
// than 3 cents off, left unread, or read though muted.
int main(int argc, char** argv) {
  const int strums = argc > 1 ? std::atoi(argv[1]) : 200;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  std::vector<StrumString> strings;
  for (int s = 0; s < 6; ++s) strings.push_back({kGuitarNames[s], kGuitarTargets[s]});
  StrumEstimator estimator(strings);

  std::mt19937 random(seed);
  std::uniform_real_distribution<double> detune(-30, 30);
  std::uniform_real_distribution<double> inharmonic(0, 1.5e-4);
  // With STRUM_EVAL_MUTED set, one string of every strum is not played.
  const bool muting = std::getenv("STRUM_EVAL_MUTED") != nullptr;
  std::uniform_int_distribution<int> which(0, 5);
  int muted = 0, mutedRead = 0, mutedOf[6] = {};
  int within3[6] = {}, beyond10[6] = {}, unread[6] = {};
  double worst = 0, cpu = 0, slowest = 0;
  for (int n = 0; n < strums; ++n) {
    std::vector<double> cents(6);
    for (double& c : cents) c = detune(random);
    // The value -1 matches no string, so without muting the test below never holds. The extra draw
    // moves the generator on: a muted run gets other detunings from its second strum than a plain
    // run with the same seed.
    const int silent = muting ? which(random) : -1;
    if (silent >= 0) cents[static_cast<std::size_t>(silent)] = std::nan("");
    // Each strum has its own seed: with seed 1, strum 5 uses 100005.
    const auto samples = GuitarStrum(cents, 1.2, 0, seed * 100000 + static_cast<unsigned>(n),
                                     inharmonic(random));
    // Only Estimate is timed, not the synthesis. The clock counts processor time, not time
    // elapsed.
    const std::clock_t before = std::clock();
    const auto readings = estimator.Estimate(samples);
    const double took = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    cpu += took;
    slowest = std::max(slowest, took);
    for (int s = 0; s < 6; ++s) {
      const auto& r = readings[static_cast<std::size_t>(s)];
      // A muted string leaves here before any error is taken, so its NaN never reaches the scores.
      if (s == silent) {
        ++muted;
        ++mutedOf[s];
        if (r.Cents) {
          ++mutedRead;
          if (std::getenv("STRUM_EVAL_VERBOSE")) {
            std::printf("strum %d %s muted but read %+.1f (conf %.2f)\n", n, kGuitarNames[s],
                        *r.Cents, r.Confidence);
          }
        }
        continue;
      }
      if (!r.Cents) {
        if (std::getenv("STRUM_EVAL_VERBOSE")) {
          std::printf("strum %d %s truth %+.1f unread;", n, kGuitarNames[s],
                      cents[static_cast<std::size_t>(s)]);
          for (double c : cents) std::printf(" %+.1f", c);
          std::printf("\n");
        }
        // An unread string counts in both columns but leaves the worst error alone.
        ++unread[s];
        ++beyond10[s];
        continue;
      }
      const double error = std::abs(*r.Cents - cents[static_cast<std::size_t>(s)]);
      worst = std::max(worst, error);
      // An error of exactly 3 is within and exactly 10 is not beyond. One of 5 enters neither
      // count, so the two shares need not add up to 100 %.
      if (error <= 3) ++within3[s];
      if (error > 10) ++beyond10[s];
      if (std::getenv("STRUM_EVAL_VERBOSE") && error > 3) {
        std::printf("strum %d %s truth %+.1f read %+.1f (conf %.2f); all:", n, kGuitarNames[s],
                    cents[static_cast<std::size_t>(s)], *r.Cents, r.Confidence);
        for (double c : cents) std::printf(" %+.1f", c);
        std::printf("\n");
      }
    }
  }
  int all3 = 0, all10 = 0, played = 6 * strums - muted;
  std::printf("%-6s %10s %10s %8s\n", "string", "within 3c", "beyond 10c", "unread");
  for (int s = 0; s < 6; ++s) {
    // Shares are of the strums in which this string sounded: 200 strums with 40 muted divide by
    // 160.
    const int times = strums - mutedOf[s];
    std::printf("%-6s %9.1f%% %9.1f%% %8d\n", kGuitarNames[s], 100.0 * within3[s] / times,
                100.0 * beyond10[s] / times, unread[s]);
    all3 += within3[s];
    all10 += beyond10[s];
  }
  std::printf("all    %9.1f%% %9.1f%%   (%d strums, %d strings played; worst read error %.1f c)\n",
              100.0 * all3 / played, 100.0 * all10 / played, strums, played, worst);
  if (muting) std::printf("muted  %d of %d strings not played were read\n", mutedRead, muted);
  std::printf("cpu    %.1f ms an estimate on average, %.1f ms the slowest\n", 1000 * cpu / strums,
              1000 * slowest);
  return 0;
}
