// Time to paint the pitch history window with 30 s of readings, once a block: what the window
// adds to the tuner's thread while recording (one paint every 92.9 ms; 0.93 ms a paint is 1 % of
// one core). Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>

#include "history_window.h"
#include "sample_block.h"

namespace {

constexpr double kBlockSeconds = static_cast<double>(kBlockLength) / kSampleRate;

PitchReading Steady(double hz) { return ReadPitch(static_cast<float>(hz)); }

// A melody with vibrato and rests, a new note every second.
void FillHistory(PitchHistoryWindow& window, int blocks) {
  for (int b = 0; b < blocks; ++b) {
    const double t = b * kBlockSeconds;
    const int note = static_cast<int>(t) % 8;
    const bool rest = std::fmod(t, 4.0) > 3.7;
    const double hz = 220.0 * std::exp2((note + 0.2 * std::sin(2 * M_PI * 5 * t)) / 12);
    window.AddReadingAt(t, rest ? PitchReading{} : Steady(hz));
  }
}

void PaintHistory(benchmark::State& state) {
  PitchHistoryWindow window;
  window.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int blocks = static_cast<int>(PitchHistory::kSpanSeconds / kBlockSeconds) + 10;
  FillHistory(window, blocks);
  QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
  int b = blocks;
  for (auto _ : state) {
    // A new block each time, as while recording.
    window.AddReadingAt(b * kBlockSeconds, Steady(440.0));
    ++b;
    window.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(PaintHistory)->Args({640, 320})->Args({1280, 640})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
