#include "strum_estimate.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace {

using Complex = std::complex<double>;

// 2^17: three bins or more to each bin of a second's window, so that a peak is drawn in enough
// points to be fitted.
constexpr std::size_t kFftLength = 131072;
// The window's shape is tabulated in sixteenths of a bin, far finer than a peak's curvature.
constexpr double kShapeStep = 1.0 / 16;
// A peak is fitted over this many of the window's own bins either side of it (the main lobe
// reaches two).
constexpr double kFitHalfWidth = 1.5;
// Partials nearer than this (in the window's own bins) cannot be told apart in a second of sound.
constexpr double kMergeBins = 0.5;
// Inharmonicities tried: from none to a heavy wound string's.
constexpr double kInharmonicities[] = {0, 3e-5, 1e-4, 3e-4};

double PartialHz(double first, double inharmonicity, int harmonic) {
  const double k = harmonic;
  return k * first * std::sqrt((1 + inharmonicity * k * k) / (1 + inharmonicity));
}

double CentsToRatio(double cents) { return std::exp2(cents / 1200); }

// One strum's spectrum: the samples under a Hann window centred on time 0, so that a steady
// partial's peak is a real window shape times one complex amplitude.
struct Spectrum {
  std::vector<Complex> Bins;
  double BinHz = 0;        // Hz between padded bins
  double PaddedPerBin = 0; // padded bins to one bin of the window's own length
  double Gain = 0;         // the window's sum: a peak's height for a unit complex amplitude
  std::vector<double> Shape;  // the window's transform from 0 up, normalised to 1 at 0
  double ShapeEnd = 0;        // padded bins beyond which the shape is taken as 0

  double ShapeAt(double offset) const {
    const double u = std::abs(offset) / kShapeStep;
    if (u >= ShapeEnd / kShapeStep) return 0;
    const auto i = static_cast<std::size_t>(u);
    const double t = u - static_cast<double>(i);
    return Shape[i] + t * (Shape[i + 1] - Shape[i]);
  }
};

// The transform of the centred Hann window of length 2M+1 at angle theta: three Dirichlet
// kernels.
double HannTransform(double theta, std::size_t half) {
  const double length = static_cast<double>(2 * half + 1);
  auto dirichlet = [length](double a) {
    const double s = std::sin(a / 2);
    if (std::abs(s) < 1e-12) return length;
    return std::sin(length * a / 2) / s;
  };
  const double alpha = std::numbers::pi / static_cast<double>(half + 1);
  return 0.5 * dirichlet(theta) + 0.25 * dirichlet(theta - alpha) + 0.25 * dirichlet(theta + alpha);
}

struct Column {
  double Center = 0;  // padded bins
  bool Own = false;   // a partial of the string being fitted
};

// Least squares of the bins [first, last] by the columns: the energy they explain, and the
// string's own amplitude (the first column's).
struct RangeFit {
  double Explained = 0;
  double OwnAmplitude = 0;
};

RangeFit FitRange(const Spectrum& spectrum, std::size_t first, std::size_t last,
                  const std::vector<Column>& columns) {
  const std::size_t n = columns.size();
  if (n == 0) return {};
  // Small: a partial and the few of other strings beside it.
  constexpr std::size_t kMax = 8;
  const std::size_t m = std::min(n, kMax);
  double g[kMax][kMax] = {};
  Complex h[kMax] = {};
  double shape[kMax];
  for (std::size_t b = first; b <= last; ++b) {
    const double at = static_cast<double>(b);
    for (std::size_t j = 0; j < m; ++j) shape[j] = spectrum.ShapeAt(at - columns[j].Center);
    const Complex x = spectrum.Bins[b];
    for (std::size_t j = 0; j < m; ++j) {
      h[j] += shape[j] * x;
      for (std::size_t l = 0; l <= j; ++l) g[j][l] += shape[j] * shape[l];
    }
  }
  // Cholesky with a whisker of ridge, so that two columns on one peak share it instead of
  // blowing up.
  double largest = 0;
  for (std::size_t j = 0; j < m; ++j) largest = std::max(largest, g[j][j]);
  if (largest <= 0) return {};
  for (std::size_t j = 0; j < m; ++j) g[j][j] += 1e-6 * largest;
  double chol[kMax][kMax] = {};
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t l = 0; l <= j; ++l) {
      double sum = g[j][l];
      for (std::size_t p = 0; p < l; ++p) sum -= chol[j][p] * chol[l][p];
      if (l == j) {
        chol[j][j] = std::sqrt(std::max(sum, 1e-300));
      } else {
        chol[j][l] = sum / chol[l][l];
      }
    }
  }
  Complex y[kMax];
  for (std::size_t j = 0; j < m; ++j) {
    Complex sum = h[j];
    for (std::size_t p = 0; p < j; ++p) sum -= chol[j][p] * y[p];
    y[j] = sum / chol[j][j];
  }
  Complex c[kMax];
  for (std::size_t j = m; j-- > 0;) {
    Complex sum = y[j];
    for (std::size_t p = j + 1; p < m; ++p) sum -= chol[p][j] * c[p];
    c[j] = sum / chol[j][j];
  }
  RangeFit fit;
  for (std::size_t j = 0; j < m; ++j) fit.Explained += std::norm(y[j]);
  for (std::size_t j = 0; j < m; ++j) {
    if (columns[j].Own) fit.OwnAmplitude = std::hypot(fit.OwnAmplitude, std::abs(c[j]));
  }
  return fit;
}

struct StringState {
  double First = 0;          // Hz of the first partial
  double Inharmonicity = 0;
  bool Heard = true;
  int Harmonics = 0;
};

// The bins a string's partial is fitted over while its first partial moves between two
// frequencies, and the other strings' partials near enough to share them.
struct HarmonicRange {
  int Harmonic = 0;
  std::size_t First = 0;
  std::size_t Last = 0;
  std::vector<double> Others;  // padded bins
  bool Contested = false;      // another string's partial is near, or shares the peak
  bool Shared = false;         // ... shares the peak, which no second of sound can part
};

struct Estimation {
  const Spectrum& spectrum;
  const StrumParameters& parameters;
  std::vector<StringState>& states;

  double Hz(double padded) const { return padded * spectrum.BinHz; }
  double BinsOfHz(double hz) const { return hz / spectrum.BinHz; }
  double WindowBinHz() const { return spectrum.BinHz * spectrum.PaddedPerBin; }

  // For string s searched between lo and hi (Hz of its first partial), with the inharmonicities
  // from none to maxB: the ranges, with the shares of peaks settled from where each string is now.
  std::vector<HarmonicRange> Plan(std::size_t s, double lo, double hi, double maxB) const {
    std::vector<HarmonicRange> plan;
    const StringState& me = states[s];
    const double fitHz = kFitHalfWidth * WindowBinHz();
    const double reachHz = fitHz + 2 * WindowBinHz();
    const double mergeHz = kMergeBins * WindowBinHz();
    const double nyquistBin = static_cast<double>(spectrum.Bins.size() - 2);
    for (int k = 1; k <= me.Harmonics; ++k) {
      const double low = PartialHz(lo, 0, k) - fitHz;
      const double high = PartialHz(hi, maxB, k) + fitHz;
      const double now = PartialHz(me.First, me.Inharmonicity, k);
      HarmonicRange range;
      range.Harmonic = k;
      range.First = static_cast<std::size_t>(std::max(1.0, std::floor(BinsOfHz(low))));
      range.Last = static_cast<std::size_t>(std::min(nyquistBin, std::ceil(BinsOfHz(high))));
      bool ceded = false;
      for (std::size_t t = 0; t < states.size() && !ceded; ++t) {
        if (t == s || !states[t].Heard) continue;
        for (int j = 1; j <= states[t].Harmonics; ++j) {
          const double other = PartialHz(states[t].First, states[t].Inharmonicity, j);
          if (other < low - reachHz + fitHz || other > high + reachHz - fitHz) continue;
          if (std::abs(other - now) < mergeHz) {
            // One peak for two partials: the string for which it is the lower harmonic has it.
            if (j < k) {
              ceded = true;
              break;
            }
            range.Contested = true;
            range.Shared = true;
            continue;
          }
          range.Others.push_back(BinsOfHz(other));
        }
      }
      if (!range.Others.empty()) range.Contested = true;
      if (!ceded && range.First < range.Last) plan.push_back(std::move(range));
    }
    return plan;
  }

  // Whether string s's first partial is a window's bin or more from every other heard string's
  // partials.
  bool HasOwnPeak(std::size_t s) const {
    const double mine = states[s].First;
    for (std::size_t t = 0; t < states.size(); ++t) {
      if (t == s || !states[t].Heard) continue;
      for (int j = 1; j <= states[t].Harmonics; ++j) {
        const double other = PartialHz(states[t].First, states[t].Inharmonicity, j);
        if (std::abs(other - mine) < WindowBinHz()) return false;
      }
    }
    return true;
  }

  struct Evaluation {
    double Explained = 0;
    double Amplitude = 0;  // the string's own, as a spectral peak
    double CleanAmplitude = 0;  // ... over the partials no other string's comes near
    bool LowClean = false;      // one of its first three partials is such a one
    // The partials' frequencies over their harmonic numbers, weighted by their energy: where the
    // sound repeats, which is what a reading of one string settles on when its partials run sharp.
    double Weight = 0;
    double WeightedFirst = 0;
  };

  Evaluation Evaluate(const std::vector<HarmonicRange>& plan, double first, double b) const {
    Evaluation e;
    std::vector<Column> columns;
    for (const HarmonicRange& range : plan) {
      columns.clear();
      columns.push_back({BinsOfHz(PartialHz(first, b, range.Harmonic)), true});
      for (double other : range.Others) columns.push_back({other, false});
      const RangeFit fit = FitRange(spectrum, range.First, range.Last, columns);
      e.Explained += fit.Explained;
      e.Amplitude = std::hypot(e.Amplitude, fit.OwnAmplitude);
      const double energy = fit.OwnAmplitude * fit.OwnAmplitude;
      e.Weight += energy;
      e.WeightedFirst += energy * PartialHz(first, b, range.Harmonic) / range.Harmonic;
      if (!range.Contested) {
        e.CleanAmplitude = std::hypot(e.CleanAmplitude, fit.OwnAmplitude);
        if (range.Harmonic <= 3) e.LowClean = true;
      }

    }
    return e;
  }

  double Energy(const std::vector<HarmonicRange>& plan) const {
    double energy = 0;
    for (const HarmonicRange& range : plan) {
      for (std::size_t b = range.First; b <= range.Last; ++b) energy += std::norm(spectrum.Bins[b]);
    }
    return energy;
  }

  // The first partial of string s over a grid of cents around `center`, then finer around the
  // best, ending at the vertex of a parabola through the best three.
  double Search(std::size_t s, double center, double b, double halfCents, double step) const {
    const auto plan = Plan(s, center * CentsToRatio(-halfCents - step),
                           center * CentsToRatio(halfCents + step), b);
    double best = center;
    double bestValue = -1;
    for (double cents = -halfCents; cents <= halfCents + 1e-9; cents += step) {
      const double f = center * CentsToRatio(cents);
      const double value = Evaluate(plan, f, b).Explained;
      if (value > bestValue) {
        bestValue = value;
        best = f;
      }
    }
    for (int round = 0; round < 2; ++round) {
      step /= 8;
      const double around = best;
      const double lower = Evaluate(plan, around * CentsToRatio(-step), b).Explained;
      const double upper = Evaluate(plan, around * CentsToRatio(step), b).Explained;
      double shift = 0;
      const double curve = lower + upper - 2 * bestValue;
      if (curve < 0) shift = std::clamp(0.5 * (lower - upper) / curve, -1.0, 1.0) * step;
      else if (upper > bestValue) shift = step;
      else if (lower > bestValue) shift = -step;
      const double f = around * CentsToRatio(shift);
      const double value = Evaluate(plan, f, b).Explained;
      if (value >= bestValue) {
        bestValue = value;
        best = f;
      }
    }
    return best;
  }

  // The string's frequency and inharmonicity that explain the most, near where it is now.
  void Refine(std::size_t s, double center, double halfCents, double step,
              bool withInharmonicity) {
    StringState& me = states[s];
    if (!withInharmonicity) {
      me.First = Search(s, center, me.Inharmonicity, halfCents, step);
      return;
    }
    double bestValue = -1;
    StringState best = me;
    const double start = center;
    for (double b : kInharmonicities) {
      const double f = Search(s, start, b, halfCents, step);
      const auto plan = Plan(s, f, f, b);
      const double value = Evaluate(plan, f, b).Explained;
      if (value > bestValue) {
        bestValue = value;
        best.First = f;
        best.Inharmonicity = b;
      }
    }
    me = best;
  }
};

// Where the strings' series stand out most: the sum of the square roots of the spectrum at the
// first few partials, over the search range in steps of a cent.
double CoarseFirst(const Spectrum& spectrum, double target, int harmonics, double searchCents) {
  double best = target;
  double bestScore = -1;
  const int count = std::min(harmonics, 6);
  for (double cents = -searchCents; cents <= searchCents; cents += 1) {
    const double f = target * CentsToRatio(cents);
    double score = 0;
    for (int k = 1; k <= count; ++k) {
      const auto bin = static_cast<std::size_t>(std::lround(PartialHz(f, 0, k) / spectrum.BinHz));
      if (bin >= spectrum.Bins.size()) break;
      score += std::sqrt(std::abs(spectrum.Bins[bin]));
    }
    if (score > bestScore) {
      bestScore = score;
      best = f;
    }
  }
  return best;
}

// The level of the spectrum between the partials: its median magnitude from 60 Hz to 4 kHz, as the
// amplitude of a partial with that peak (full scale 0 dB).
double NoiseDb(const Spectrum& spectrum) {
  const auto first = static_cast<std::size_t>(60 / spectrum.BinHz);
  const auto last = static_cast<std::size_t>(4000 / spectrum.BinHz);
  std::vector<double> magnitudes;
  for (std::size_t b = first; b < last && b < spectrum.Bins.size(); ++b) {
    magnitudes.push_back(std::abs(spectrum.Bins[b]));
  }
  const auto middle = magnitudes.begin() + static_cast<std::ptrdiff_t>(magnitudes.size() / 2);
  std::nth_element(magnitudes.begin(), middle, magnitudes.end());
  const double amplitude = 2 * *middle / spectrum.Gain;
  return amplitude > 0 ? 20 * std::log10(amplitude) : -400;
}

}  // namespace

double CentsBetween(double frequency, double target) {
  return 1200 * std::log2(frequency / target);
}

struct StrumEstimator::Fft {
  double* input = nullptr;
  fftw_complex* output = nullptr;
  fftw_plan plan = nullptr;

  Fft() {
    input = fftw_alloc_real(kFftLength);
    output = fftw_alloc_complex(kFftLength / 2 + 1);
    plan = fftw_plan_dft_r2c_1d(static_cast<int>(kFftLength), input, output, FFTW_ESTIMATE);
  }
  ~Fft() {
    fftw_destroy_plan(plan);
    fftw_free(output);
    fftw_free(input);
  }
  Fft(const Fft&) = delete;
  Fft& operator=(const Fft&) = delete;
};

StrumEstimator::StrumEstimator(std::vector<StrumString> strings, StrumParameters parameters)
    : strings_(std::move(strings)), parameters_(parameters), fft_(std::make_unique<Fft>()) {}

StrumEstimator::~StrumEstimator() = default;

std::vector<StrumStringReading> StrumEstimator::Estimate(std::span<const std::int16_t> samples) {
  std::vector<StrumStringReading> readings;
  for (const StrumString& string : strings_) readings.push_back({string.Name, {}, 0, 0});

  const auto skip = static_cast<std::size_t>(parameters_.SkipSeconds * kStrumSampleRate);
  const auto most = static_cast<std::size_t>(parameters_.WindowSeconds * kStrumSampleRate);
  const auto least = static_cast<std::size_t>(parameters_.MinSeconds * kStrumSampleRate);
  if (samples.size() < skip + least) return readings;
  std::size_t length = std::min({samples.size() - skip, most, kFftLength / 3});
  if (length % 2 == 0) --length;
  const std::span<const std::int16_t> sound = samples.subspan(skip, length);
  const std::size_t half = length / 2;

  double mean = 0;
  for (std::int16_t s : sound) mean += s;
  mean /= static_cast<double>(length);
  std::fill(fft_->input, fft_->input + kFftLength, 0.0);
  for (std::size_t i = 0; i < length; ++i) {
    const double n = static_cast<double>(i) - static_cast<double>(half);
    const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * n / static_cast<double>(half + 1));
    const std::size_t at = i >= half ? i - half : kFftLength - (half - i);
    fft_->input[at] = w * (sound[i] - mean) / 32768.0;
  }
  fftw_execute(fft_->plan);

  Spectrum spectrum;
  spectrum.Bins.resize(kFftLength / 2 + 1);
  for (std::size_t b = 0; b < spectrum.Bins.size(); ++b) {
    spectrum.Bins[b] = {fft_->output[b][0], fft_->output[b][1]};
  }
  spectrum.BinHz = kStrumSampleRate / static_cast<double>(kFftLength);
  spectrum.PaddedPerBin = static_cast<double>(kFftLength) / static_cast<double>(length);
  spectrum.Gain = static_cast<double>(half + 1);
  spectrum.ShapeEnd = 4 * spectrum.PaddedPerBin;
  const auto entries = static_cast<std::size_t>(spectrum.ShapeEnd / kShapeStep) + 2;
  spectrum.Shape.resize(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    const double theta = 2 * std::numbers::pi * static_cast<double>(i) * kShapeStep /
                         static_cast<double>(kFftLength);
    spectrum.Shape[i] = HannTransform(theta, half) / spectrum.Gain;
  }

  std::vector<StringState> states(strings_.size());
  for (std::size_t s = 0; s < strings_.size(); ++s) {
    const double target = strings_[s].Target;
    int harmonics = 0;
    while (harmonics < parameters_.MaxHarmonics &&
           (harmonics + 1) * target * CentsToRatio(parameters_.SearchCents) <
               std::min(parameters_.MaxPartialHz, kStrumSampleRate / 2 - 100)) {
      ++harmonics;
    }
    states[s].Harmonics = harmonics;
    states[s].First = harmonics > 0 ? CoarseFirst(spectrum, target, harmonics, parameters_.SearchCents)
                                    : target;
  }

  Estimation estimation{spectrum, parameters_, states};
  std::vector<double> repeats;
  const double noiseDb = NoiseDb(spectrum);
  auto judge = [&]() {
    // Whether each string is heard: what it adds to what the others explain, and how loud it is
    // beside the loudest.
    std::vector<double> share(states.size(), 0);
    std::vector<bool> ownPeak(states.size(), false);
    repeats.assign(states.size(), 0);
    std::vector<double> level(states.size(), -std::numeric_limits<double>::infinity());
    double loudest = -std::numeric_limits<double>::infinity();
    for (std::size_t s = 0; s < states.size(); ++s) {
      if (states[s].Harmonics == 0) continue;
      const StringState& me = states[s];
      const auto plan = estimation.Plan(s, me.First, me.First, me.Inharmonicity);
      const double energy = estimation.Energy(plan);
      if (plan.empty() || energy <= 0) continue;
      const auto with = estimation.Evaluate(plan, me.First, me.Inharmonicity);
      share[s] = std::clamp(with.Explained / energy, 0.0, 1.0);
      ownPeak[s] = estimation.HasOwnPeak(s);
      repeats[s] = with.Weight > 0 ? with.WeightedFirst / with.Weight : me.First;
      // A peak of amplitude A is A/2 times the window's sum; full scale is 1. A string with a
      // partial of its own is as loud as those: a muted string's partial that another string's
      // partial lies on is that string's sound, not its own.
      const double amplitude =
          2 * (with.LowClean ? with.CleanAmplitude : with.Amplitude) / spectrum.Gain;
      level[s] = amplitude > 0 ? 20 * std::log10(amplitude) : level[s];
      loudest = std::max(loudest, level[s]);
    }
    std::vector<double> confidence(states.size(), 0);
    for (std::size_t s = 0; s < states.size(); ++s) {
      const double below = level[s] - loudest;
      states[s].Heard = share[s] >= parameters_.MinExplained && below >= parameters_.QuietDb &&
                        level[s] >= parameters_.FloorDbfs &&
                        level[s] - noiseDb >= parameters_.AboveNoiseDb;
      if (states[s].Heard) {
        // Fades over the last 10 dB above either threshold.
        const double margin = std::min({below - parameters_.QuietDb, level[s] - parameters_.FloorDbfs,
                                        level[s] - noiseDb - parameters_.AboveNoiseDb});
        confidence[s] = share[s] * std::clamp(margin / 10, 0.0, 1.0);
        // Its first partials lie on another string's: it may be in tune with that string, or
        // not played and that string's partials read for it.
        if (!ownPeak[s]) confidence[s] *= 0.5;
      }
    }
    return confidence;
  };

  // First each string alone over its whole range, then all of them against each other in turn.
  for (std::size_t s = 0; s < states.size(); ++s) states[s].Heard = false;
  for (std::size_t s = 0; s < states.size(); ++s) {
    if (states[s].Harmonics > 0) estimation.Refine(s, states[s].First, 6, 1, false);
  }
  judge();
  for (std::size_t s = 0; s < states.size(); ++s) {
    // The whole range again, now with the others in place.
    if (states[s].Harmonics > 0) {
      estimation.Refine(s, strings_[s].Target, parameters_.SearchCents, 1, false);
    }
  }
  judge();
  for (int round = 0; round < 2; ++round) {
    for (std::size_t s = 0; s < states.size(); ++s) {
      if (states[s].Harmonics > 0) estimation.Refine(s, states[s].First, 2, 0.25, round == 1);
    }
    judge();
  }
  const std::vector<double> confidence = judge();

  for (std::size_t s = 0; s < states.size(); ++s) {
    if (!states[s].Heard) continue;
    readings[s].Frequency = parameters_.AsSingleString ? repeats[s] : states[s].First;
    readings[s].Cents = CentsBetween(readings[s].Frequency, strings_[s].Target);
    readings[s].Confidence = confidence[s];
  }
  return readings;
}
