// Naming one reading under each kind of tuning setting: the plain path, renamed notes, another
// reference, the temperaments, and Scala scales of other sizes and periods. Frequencies sweep
// 16 Hz to 16 kHz so that no one note's branch is all that is measured.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>

#include "scala_file.h"
#include "tuned_naming.h"

namespace {

std::array<float, 256> Sweep() {
  std::array<float, 256> hz{};
  for (std::size_t i = 0; i < hz.size(); ++i) {
    hz[i] = static_cast<float>(16.0 * std::exp2(10.0 * static_cast<double>(i) / hz.size()));
  }
  return hz;
}

TuningSettings Named(int reference_tenths, Temperament temperament, bool renamed = false) {
  TuningSettings settings;
  settings.ReferenceTenths = reference_tenths;
  settings.Temper = temperament;
  if (renamed) {
    settings.ShowOctave = true;
    settings.Names = Accidentals::Flats;
    settings.Transpose = Transposition::Bb;
    settings.Tonic = 2;
  }
  return settings;
}

TuningSettings Scala(const std::string& text) {
  TuningSettings settings;
  settings.Temper = Temperament::Scala;
  settings.ScalaScale = *ParseScala(text, "bench.scl").Value;
  return settings;
}

// The most pitches a scale file may hold, in the narrowest or the widest period it may have.
std::string Many(double period) {
  std::string text = "many\n1024\n";
  for (int i = 1; i <= 1024; ++i) text += std::to_string(period * i / 1024) + "\n";
  return text;
}

void Name(benchmark::State& state, const TuningSettings& settings) {
  const TunedNaming naming(settings);
  const std::array<float, 256> hz = Sweep();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(naming.Name(hz[i++ & 255]));
  }
}

void PlainNameNote(benchmark::State& state) {
  const std::array<float, 256> hz = Sweep();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(NameNote(hz[i++ & 255]));
}

}  // namespace

BENCHMARK(PlainNameNote);
BENCHMARK_CAPTURE(Name, defaults, TuningSettings{});
BENCHMARK_CAPTURE(Name, renamed_440, Named(4400, Temperament::Equal, true));
BENCHMARK_CAPTURE(Name, equal_442, Named(4420, Temperament::Equal));
BENCHMARK_CAPTURE(Name, meantone_415_renamed, Named(4150, Temperament::Meantone, true));
BENCHMARK_CAPTURE(Name, vallotti, Named(4400, Temperament::Vallotti));
BENCHMARK_CAPTURE(Name, just, Named(4400, Temperament::Just));
BENCHMARK_CAPTURE(Name, scala_19,
                  Scala("19\n19\n63.158\n126.316\n189.474\n252.632\n315.789\n378.947\n442.105\n"
                        "505.263\n568.421\n631.579\n694.737\n757.895\n821.053\n884.211\n"
                        "947.368\n1010.526\n1073.684\n1136.842\n2/1\n"));
BENCHMARK_CAPTURE(Name, scala_tritave, Scala("tritave\n3\n4/3\n1200.0\n3/1\n"));
// The limits of what a scale file may give: naming must stay within microseconds.
BENCHMARK_CAPTURE(Name, scala_period_10c, Scala("narrowest\n1\n10.0\n"));
BENCHMARK_CAPTURE(Name, scala_period_10000c, Scala("widest\n1\n10000.0\n"));
BENCHMARK_CAPTURE(Name, scala_1024_in_10c, Scala(Many(10.0)));
BENCHMARK_CAPTURE(Name, scala_1024_in_10000c, Scala(Many(10000.0)));
BENCHMARK_MAIN();
