// Plucked strings for the strum check's tests, evaluation and benchmark: each string a series of
// decaying partials, slightly inharmonic, its first partial exactly at the string's pitch, with
// the harmonics a pluck at a point along the string gives; strings of a strum start a little
// apart, as a pick sweeps across them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

struct PluckedString {
  double Frequency = 0;        // Hz of the first partial
  double Amplitude = 0.15;     // of the first partial, full scale 1
  double Start = 0;            // seconds
  double Inharmonicity = 0;    // B: partial k at k f sqrt((1 + B k^2) / (1 + B))
  double PluckPoint = 0.18;    // along the string from the bridge, 0 to 1
  double Decay = 2.0;          // seconds for the first partial to fall by 1/e
  int Harmonics = 16;
  unsigned Seed = 1;           // the partials' phases
};

inline constexpr double kGuitarTargets[] = {82.406889, 110.0, 146.832384,
                                            195.997718, 246.941651, 329.627557};
inline constexpr const char* kGuitarNames[] = {"E2", "A2", "D3", "G3", "B3", "E4"};

inline double DetunedHz(double target, double cents) { return target * std::exp2(cents / 1200); }

inline void AddPluck(std::vector<double>& out, const PluckedString& string) {
  std::mt19937 random(string.Seed);
  std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
  const double rate = 44100;
  const auto start = static_cast<std::size_t>(string.Start * rate);
  const double b = string.Inharmonicity;
  for (int k = 1; k <= string.Harmonics; ++k) {
    const double kk = k;
    const double f = kk * string.Frequency * std::sqrt((1 + b * kk * kk) / (1 + b));
    if (f > 16000) break;
    // A string plucked at point p holds harmonic k as sin(pi k p) / k^2; relative to the first.
    const double a = string.Amplitude * std::sin(std::numbers::pi * kk * string.PluckPoint) /
                     (kk * kk * std::sin(std::numbers::pi * string.PluckPoint)) * std::sqrt(kk);
    const double decay = string.Decay / (1 + 0.25 * (kk - 1));
    const double p = phase(random);
    const double w = 2 * std::numbers::pi * f / rate;
    for (std::size_t i = start; i < out.size(); ++i) {
      const double t = static_cast<double>(i - start);
      out[i] += a * std::exp(-t / rate / decay) * std::sin(w * t + p);
    }
  }
}

inline std::vector<std::int16_t> ToSamples(const std::vector<double>& sound, double noise = 0,
                                           unsigned seed = 7) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0, noise);
  std::vector<std::int16_t> samples(sound.size());
  for (std::size_t i = 0; i < sound.size(); ++i) {
    const double v = (sound[i] + (noise > 0 ? gauss(random) : 0)) * 32767;
    samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
  }
  return samples;
}

// Six open strings, detuned by the given cents (NaN: the string is not played), starting 12 ms
// apart from the lowest at `start` seconds, added to `sound`; `gain` scales the whole strum.
inline void AddGuitarStrum(std::vector<double>& sound, const std::vector<double>& cents,
                           double start, unsigned seed = 1, double inharmonicity = 5e-5,
                           double gain = 1) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> pluck(0.12, 0.3);
  std::uniform_real_distribution<double> loud(0.06, 0.14);
  for (std::size_t s = 0; s < cents.size() && s < 6; ++s) {
    if (std::isnan(cents[s])) continue;
    PluckedString string;
    string.Frequency = DetunedHz(kGuitarTargets[s], cents[s]);
    string.Amplitude = gain * loud(random);
    string.Start = start + 0.012 * static_cast<double>(s);
    string.Inharmonicity = inharmonicity * (s < 3 ? 1.5 : 1.0);
    string.PluckPoint = pluck(random);
    string.Decay = 2.5 - 0.25 * static_cast<double>(s);
    string.Seed = seed * 16 + static_cast<unsigned>(s);
    AddPluck(sound, string);
  }
}

// One such strum in `seconds` of sound after `lead` seconds of silence.
inline std::vector<std::int16_t> GuitarStrum(const std::vector<double>& cents, double seconds = 1.2,
                                             double lead = 0, unsigned seed = 1,
                                             double inharmonicity = 5e-5) {
  std::vector<double> sound(static_cast<std::size_t>((seconds + lead) * 44100), 0.0);
  AddGuitarStrum(sound, cents, lead, seed, inharmonicity);
  return ToSamples(sound, 1e-4, seed);
}
