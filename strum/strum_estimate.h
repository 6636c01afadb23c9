// Every string's deviation from one strum of the open strings. The strum's sound, about a second
// of it after the attack, is taken to the frequency domain once (FFTW), and each string's harmonic
// series is fitted around its target: each partial is a window-shaped peak whose complex
// amplitude is solved by least squares together with every other string's partial that lies
// close to it, so that a partial two strings share (E2's 3rd and B3's 1st, A2's 3rd and E4's 1st)
// is split between them instead of pulling either. The strings are fitted in turn, each against
// the others as last fitted, a few rounds over. A peak two strings' partials make together and no
// frequency resolution can part goes to the string for which it is the lower harmonic (E4's
// fundamental, not E2's 4th). A slight inharmonicity is fitted with the frequency, and what is
// reported is the first partial's frequency, the one a single-string reading settles on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct StrumString {
  std::string Name;     // "E2"
  double Target = 0;    // Hz
};

struct StrumStringReading {
  std::string Name;
  std::optional<double> Cents;  // from the target; none when the string was not heard
  double Confidence = 0;        // 0 to 1
  double Frequency = 0;         // Hz of the first partial; 0 when not heard
};

// The estimator's thresholds, with their units, in one place for bench/strum_eval.sh to try.
struct StrumParameters {
  double SkipSeconds = 0.06;     // the attack and the spread of the strum, left out
  double WindowSeconds = 1.0;    // the most of the sound looked at
  double MinSeconds = 0.2;       // less than this after the attack is not read
  double SearchCents = 45;       // how far from its target a string is looked for
  int MaxHarmonics = 10;
  double MaxPartialHz = 4000;
  double QuietDb = -30;          // a string this far below the loudest is not heard
  double FloorDbfs = -75;        // a string's strength below this (full scale 0) is not heard
  double AboveNoiseDb = 30;      // ... or this little above the spectrum between the partials
  double MinExplained = 0.6;     // share of the energy at its partials a heard string explains
  // Read where the sound repeats (its partials over their numbers, weighted by energy), as a
  // reading of the string alone does, rather than the first partial.
  bool AsSingleString = true;
};

inline constexpr double kStrumSampleRate = 44100;

class StrumEstimator {
 public:
  explicit StrumEstimator(std::vector<StrumString> strings, StrumParameters parameters = {});
  ~StrumEstimator();
  StrumEstimator(const StrumEstimator&) = delete;
  StrumEstimator& operator=(const StrumEstimator&) = delete;

  // Samples from the strum's start (44,100 Hz mono); one reading a string, in the given order.
  std::vector<StrumStringReading> Estimate(std::span<const std::int16_t> samples);

  const std::vector<StrumString>& Strings() const { return strings_; }

 private:
  struct Fft;
  std::vector<StrumString> strings_;
  StrumParameters parameters_;
  std::unique_ptr<Fft> fft_;
};

double CentsBetween(double frequency, double target);
