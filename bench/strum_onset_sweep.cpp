// The strum onsets under other rises: for each RiseDb from 1 to 16 dB, the onsets made up and the
// strums missed on the sounds of bench/strum_onsets_eval.sh (its lists: a line a WAV file, its
// kind, path and strums' starts in seconds). An onset within -90..+100 ms of a strum's start
// finds it; any other is made up. The production value should sit well inside the range where
// both are none.
//
// Usage: strum_onset_sweep LIST...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "strum_onsets.h"

namespace {

struct Sound {
  std::string kind;
  std::vector<std::int16_t> samples;
  std::vector<double> starts;
};

std::uint32_t Get(const std::vector<char>& data, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// 16-bit PCM at 44,100 Hz, its channels averaged; empty for anything else.
std::vector<std::int16_t> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> samples;
  if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0) return samples;
  std::uint32_t channels = 0, bits = 0, rate = 0;
  for (std::size_t at = 12; at + 8 <= data.size();) {
    const std::uint32_t length = Get(data, at + 4, 4);
    if (std::memcmp(&data[at], "fmt ", 4) == 0 && at + 24 <= data.size()) {
      channels = Get(data, at + 10, 2);
      rate = Get(data, at + 12, 4);
      bits = Get(data, at + 22, 2);
    } else if (std::memcmp(&data[at], "data", 4) == 0) {
      if (channels == 0 || bits != 16 || rate != 44100) return samples;
      const std::size_t frames =
          std::min<std::size_t>(length, data.size() - at - 8) / (2 * channels);
      for (std::size_t i = 0; i < frames; ++i) {
        int sum = 0;
        for (std::uint32_t c = 0; c < channels; ++c) {
          sum += static_cast<std::int16_t>(Get(data, at + 8 + 2 * (i * channels + c), 2));
        }
        samples.push_back(static_cast<std::int16_t>(sum / static_cast<int>(channels)));
      }
      return samples;
    }
    at += 8 + length + (length & 1);
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: strum_onset_sweep LIST...\n");
    return 2;
  }
  std::vector<Sound> sounds;
  for (int a = 1; a < argc; ++a) {
    std::ifstream list(argv[a]);
    if (!list) {
      std::fprintf(stderr, "strum_onset_sweep: cannot read %s\n", argv[a]);
      return 1;
    }
    std::string line;
    while (std::getline(list, line)) {
      std::istringstream fields(line);
      Sound sound;
      std::string path;
      fields >> sound.kind >> path;
      for (double start; fields >> start;) sound.starts.push_back(start);
      sound.samples = ReadWav(path);
      if (sound.samples.empty()) {
        std::fprintf(stderr, "strum_onset_sweep: %s is no 16-bit WAV at 44,100 Hz\n", path.c_str());
        return 1;
      }
      sounds.push_back(std::move(sound));
    }
  }
  std::size_t strums = 0;
  for (const Sound& sound : sounds) strums += sound.starts.size();
  std::printf("%zu sounds, %zu strums (production RiseDb %.1f)\n", sounds.size(), strums,
              OnsetParameters{}.RiseDb);
  std::printf("%7s %9s %8s\n", "RiseDb", "made up", "missed");
  for (double rise = 1; rise <= 16; rise += 0.5) {
    OnsetParameters parameters;
    parameters.RiseDb = rise;
    std::size_t made_up = 0, missed = 0;
    for (const Sound& sound : sounds) {
      std::vector<bool> found(sound.starts.size(), false);
      for (std::size_t onset : FindStrums(sound.samples, parameters)) {
        const double time = static_cast<double>(onset) / 44100;
        bool hit = false;
        for (std::size_t i = 0; i < sound.starts.size() && !hit; ++i) {
          if (!found[i] && time >= sound.starts[i] - 0.09 && time <= sound.starts[i] + 0.1) {
            found[i] = hit = true;
          }
        }
        made_up += hit ? 0 : 1;
      }
      for (bool f : found) missed += f ? 0 : 1;
    }
    std::printf("%7.1f %9zu %8zu\n", rise, made_up, missed);
  }
  return 0;
}
