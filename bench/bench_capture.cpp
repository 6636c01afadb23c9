// How long Stop holds the window while a tone records from the audio server: Stop waits until the
// device has handed both buffers back, about two block times (186 ms) with a working device.
// Needs a running server: the user's, or the tests' private one:
//   SONIMET_PULSE_DIR=/tmp/sonimet-pulse bash tests/pulse/private_pulse.sh start
//   PULSE_SERVER=unix:/tmp/sonimet-pulse/native build/bench/bench_capture
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>

#include "wave_capture.h"
#include "wave_message.h"

namespace {

// The capture cycle's owner: counts the blocks.
class Window : public CaptureEvents {
 public:
  void BlockCaptured(const SampleBlock&, const BlockAnalysis&) override { ++blocks; }
  void CaptureFailed(const CaptureFailure&) override {}

  int blocks = 0;
  WaveCapture capture{*this};  // last: goes first
};

bool ProcessUntil(const std::function<bool()>& done, qint64 limit_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limit_ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return done();
}

void StopWhileRecording(benchmark::State& state) {
  Window window;
  for (auto _ : state) {
    window.blocks = 0;
    window.capture.Start();
    if (window.capture.Capturing == 0) {
      state.SkipWithError("recording did not start: is an audio server running?");
      break;
    }
    if (!ProcessUntil([&] { return window.blocks >= 2; }, 10000)) {
      window.capture.Stop();
      state.SkipWithError("no blocks arrived within 10 s");
      break;
    }
    const auto began = std::chrono::steady_clock::now();
    window.capture.Stop();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    QCoreApplication::sendPostedEvents(window.capture.MessageTarget(), WaveMessageEvent::EventType());
  }
}
BENCHMARK(StopWhileRecording)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
