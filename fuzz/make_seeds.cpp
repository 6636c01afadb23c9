// Writes the starting corpora of the fuzz targets into two directories: small sound files in
// every container and encoding libsndfile reads, each behind an option byte, so that every
// option and both ways in (named file, pipe) are covered from the start; and blocks of the
// signals the analysis is meant for.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kRaw = 1, kJson = 2, kSummary = 4, kPipe = 8, kSeveral = 16, kAssist = 32;

std::vector<std::int16_t> Tone(double hz, double amplitude, std::size_t count, int rate) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<std::int16_t>(std::lround(
        amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate)));
  }
  return samples;
}

void WriteFile(const std::string& path, std::uint8_t option, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(option));
  out << bytes;
}

// The file libsndfile writes for `format`, read back as bytes; empty when it cannot write it.
std::string SoundBytes(const std::string& scratch, int format, int rate, int channels,
                       std::size_t frames) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(scratch.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return {};
  std::vector<std::int16_t> interleaved;
  for (const std::int16_t sample : Tone(440.0, 9000.0, frames, rate)) {
    for (int c = 0; c < channels; ++c) interleaved.push_back(sample);
  }
  sf_write_short(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size()));
  sf_close(file);
  std::ifstream in(scratch, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(scratch.c_str());
  return bytes;
}

void InputSeeds(const std::string& dir) {
  struct Kind {
    const char* name;
    int format;
    int rate;
    int channels;
  };
  const Kind kinds[] = {
      {"wav-pcm16-mono-44100", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1},
      {"wav-pcm16-stereo-48000", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2},
      {"wav-u8-mono-8000", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1},
      {"wav-pcm24-mono-22050", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 22050, 1},
      {"wav-float-stereo-11025", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 11025, 2},
      {"wav-ulaw-mono-8000", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1},
      {"wav-ima-adpcm-mono-8000", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1},
      {"wav-ms-adpcm-mono-8000", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 8000, 1},
      {"wavex-pcm16-3ch-44100", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 44100, 3},
      {"rf64-pcm16-mono-44100", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 44100, 1},
      {"w64-pcm16-mono-44100", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 44100, 1},
      {"aiff-pcm16-mono-44100", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1},
      {"aifc-double-mono-16000", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE, 16000, 1},
      {"au-alaw-mono-8000", SF_FORMAT_AU | SF_FORMAT_ALAW, 8000, 1},
      {"caf-pcm16-mono-44100", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 44100, 1},
      {"flac-16-mono-44100", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1},
      {"flac-24-stereo-96000", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 2},
      {"ogg-vorbis-mono-44100", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1},
      {"ogg-opus-mono-48000", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1},
  };
  const std::uint8_t second_options[] = {kPipe | kJson, kPipe | kSummary,
                                         kPipe | kJson | kSummary | kSeveral, kSeveral};
  int k = 0;
  for (const Kind& kind : kinds) {
    // A block and a half: one row, and a tail left over.
    const auto frames = static_cast<std::size_t>(kind.rate) * 6144 / 44100;
    const std::string bytes =
        SoundBytes(dir + "/scratch", kind.format, kind.rate, kind.channels, frames);
    if (bytes.empty()) {
      std::fprintf(stderr, "make_seeds: libsndfile cannot write %s; left out\n", kind.name);
      continue;
    }
    WriteFile(dir + "/" + kind.name, 0, bytes);
    WriteFile(dir + "/" + kind.name + "-piped", second_options[k % 4], bytes);
    // Assisted readings, named and piped in turn.
    WriteFile(dir + "/" + kind.name + "-assist",
              static_cast<std::uint8_t>(kAssist | (k % 2 ? kPipe : 0) | second_options[k % 4]),
              bytes);
    ++k;
  }
  // Raw input under every combination of the other options, with an odd byte at the end.
  std::string raw;
  for (const std::int16_t sample : Tone(440.0, 9000.0, 6144, 44100)) {
    raw += static_cast<char>(static_cast<std::uint16_t>(sample) & 0xFF);
    raw += static_cast<char>(static_cast<std::uint16_t>(sample) >> 8);
  }
  raw += '\x01';
  for (std::uint8_t others = 0; others < 32; ++others) {
    const auto option = static_cast<std::uint8_t>(kRaw | (others << 1));
    WriteFile(dir + "/raw-" + std::to_string(option), option, raw);
  }
}

void BlockSeeds(const std::string& dir) {
  auto write_block = [&](const std::string& name, const std::vector<std::int16_t>& samples) {
    std::string bytes;
    for (const std::int16_t sample : samples) {
      bytes += static_cast<char>(static_cast<std::uint16_t>(sample) & 0xFF);
      bytes += static_cast<char>(static_cast<std::uint16_t>(sample) >> 8);
    }
    bytes += std::string("\x00\x00\xdc\x43", 4);  // 440.0f for NameNote on its own
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  };
  write_block("sine-440", Tone(440.0, 10000.0, 4096, 44100));
  write_block("sine-15", Tone(15.0, 10000.0, 4096, 44100));
  write_block("sine-loud-1000", Tone(1000.0, 32000.0, 4096, 44100));
  write_block("silence", std::vector<std::int16_t>(4096, 0));
  std::vector<std::int16_t> square(4096);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? -32768 : 32767;
  write_block("square-441", square);
  std::vector<std::int16_t> uneven;  // periods of 100 and 110 samples in turn
  for (int period = 0; uneven.size() < 4096; ++period) {
    const int length = period % 2 ? 110 : 100;
    for (int i = 0; i < length; ++i) uneven.push_back(i < length / 2 ? 8000 : -8000);
  }
  uneven.resize(4096);
  write_block("uneven-periods", uneven);
}

// Scala files of each kind of line, and a few options before them; the first three bytes choose
// the tonic, names, transposition and reference.
void ScalaSeeds(const std::string& dir) {
  const char* const kSeeds[][2] = {
      {"equal", "12-tone equal\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n"
                "800.0\n900.0\n1000.0\n1100.0\n2/1\n"},
      {"just", "! just.scl\n5-limit\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n"
               "9/5\n15/8\n2\n"},
      {"tritave", "tritave\n3\n4/3\n+1200.0\n3/1\n"},
      {"narrowest", "narrowest\n1\n10.0\n"},
      {"widest", "widest\n2\n5000.0\n10000.0\n"},
      {"options", "--reference 415.3\n--tonic Eb\n--transpose Bb\n--temperament meantone\n"},
      {"options-scale", "--octave\n--flats\nfive\n5\n240.0\n480.0\n720.0\n960.0\n1200.0\n"},
  };
  for (const auto& [name, text] : kSeeds) {
    std::ofstream(dir + "/" + name, std::ios::binary) << std::string("\x05\x10\x00", 3) << text;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT_SEED_DIR BLOCK_SEED_DIR SCALA_SEED_DIR\n", argv[0]);
    return 2;
  }
  InputSeeds(argv[1]);
  BlockSeeds(argv[2]);
  ScalaSeeds(argv[3]);
  return 0;
}
