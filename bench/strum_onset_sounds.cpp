// Synthetic sounds for bench/strum_onsets_eval.sh: strums of six plucked strings left to ring
// for 4 and 6 s, and strums struck again 0.5 to 2 s later into the strings still ringing, the
// second up to 6 dB softer and each string a few cents away from where it was. Writes them as
// WAV files into DIR with synthetic.list, a line a file: its kind, its path and its strums'
// starts in seconds.
//
// Usage: strum_onset_sounds DIR [STRUMS [SEED [NOISE]]]  (STRUMS of each kind, default 100; the
// white noise's RMS, full scale 1, default 1e-4: -80 dBFS)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "strum_signals.h"

namespace {

void Put(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  const auto data = static_cast<std::uint32_t>(2 * samples.size());
  out.write("RIFF", 4);
  Put(out, 36 + data, 4);
  out.write("WAVEfmt ", 8);
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, 1, 2);  // mono
  Put(out, 44100, 4);
  Put(out, 88200, 4);
  Put(out, 2, 2);
  Put(out, 16, 2);
  out.write("data", 4);
  Put(out, data, 4);
  for (std::int16_t s : samples) Put(out, static_cast<std::uint16_t>(s), 2);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: strum_onset_sounds DIR [STRUMS [SEED [NOISE]]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int strums = argc > 2 ? std::atoi(argv[2]) : 100;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1;
  const double noise = argc > 4 ? std::atof(argv[4]) : 1e-4;
  std::ofstream list(dir + "/synthetic.list");
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> detune(-30, 30), inharmonic(0, 1.5e-4);
  std::uniform_real_distribution<double> gap(0.5, 2.0), softer(0.5, 1.0), retuned(-4, 4);
  constexpr double kLead = 0.3;
  unsigned n = 0;
  auto write = [&](const char* kind, const std::vector<double>& sound,
                   const std::vector<double>& starts) {
    const std::string path = dir + "/" + kind + "-" + std::to_string(n) + ".wav";
    if (!WriteWav(path, ToSamples(sound, noise, seed * 100000 + n))) {
      std::fprintf(stderr, "strum_onset_sounds: cannot write %s\n", path.c_str());
      std::exit(1);
    }
    list << kind << ' ' << path;
    for (double start : starts) list << ' ' << start;
    list << '\n';
    ++n;
  };
  for (double seconds : {4.0, 6.0}) {
    for (int i = 0; i < strums; ++i) {
      std::vector<double> cents(6);
      for (double& c : cents) c = detune(random);
      std::vector<double> sound(static_cast<std::size_t>((kLead + seconds) * 44100), 0.0);
      AddGuitarStrum(sound, cents, kLead, seed * 100000 + n, inharmonic(random));
      write(seconds < 5 ? "ringing4" : "ringing6", sound, {kLead});
    }
  }
  for (int i = 0; i < strums; ++i) {
    std::vector<double> cents(6);
    for (double& c : cents) c = detune(random);
    const double after = gap(random), gain = softer(random);
    std::vector<double> sound(static_cast<std::size_t>((kLead + after + 2.5) * 44100), 0.0);
    AddGuitarStrum(sound, cents, kLead, seed * 100000 + n, inharmonic(random));
    for (double& c : cents) c += retuned(random);
    AddGuitarStrum(sound, cents, kLead + after, seed * 100000 + n + 50000, inharmonic(random),
                   gain);
    write("restrum", sound, {kLead, kLead + after});
  }
  return list ? 0 : 1;
}
