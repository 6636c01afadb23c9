// Files that end before the length their header declares, wherever the cut falls, are errors
// whether they are named or come through a pipe; the placeholders of programs that write to a
// pipe are not.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "analyse_input.h"
#include "run_tool.h"
#include "sound_files.h"

using testsound::Noise;
using testsound::RawBytes;
using testsound::Tone;
using testsound::WriteBytes;
using testsound::WriteSound;

namespace {

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr std::size_t kFrames = 3 * kBlockLength;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

// The whole file as libsndfile writes it: a tone of three blocks.
std::string SoundFile(int format) {
  ScratchDir dir;
  const std::string path = dir.Path("whole");
  WriteSound(path, format, kSampleRate, 1, Tone(440, 10000, kFrames));
  return ReadAll(path);
}

// A WAV whose sound data starts after a JUNK chunk of `junk` bytes, as some recorders write.
std::string WavAfterJunk(std::size_t junk) {
  const std::string samples = RawBytes(Tone(440, 10000, kFrames));
  const std::string fmt = "fmt " + Le32(16) + Le32(0x00010001) + Le32(kSampleRate) +
                          Le32(2 * kSampleRate) + Le32(0x00100002);
  const std::string body = "WAVE" + fmt + "JUNK" + Le32(static_cast<std::uint32_t>(junk)) +
                           std::string(junk, '\0') + "data" +
                           Le32(static_cast<std::uint32_t>(samples.size())) + samples;
  return "RIFF" + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

// One input through AnalyseInput itself: whether it read cleanly, and its lines on standard error.
struct InProcessRun {
  bool Read = false;
  std::string Err;
};

InProcessRun AnalyseFile(const std::string& path) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  OutputContext context;
  context.Out = out;
  context.Err = err;
  InProcessRun run;
  run.Read = AnalyseInput(path, AnalyseOptions{}, context);
  std::rewind(err);
  for (int c; (c = std::fgetc(err)) != EOF;) run.Err += static_cast<char>(c);
  std::fclose(out);
  std::fclose(err);
  return run;
}

struct Container {
  const char* name;
  std::string bytes;
  bool declares_length = true;  // Ogg's length is found only in its last page
};

std::vector<Container> Containers() {
  return {
      {"WAV", SoundFile(kWav16)},
      {"WAVE_FORMAT_EXTENSIBLE", SoundFile(SF_FORMAT_WAVEX | SF_FORMAT_PCM_16)},
      {"RF64", SoundFile(SF_FORMAT_RF64 | SF_FORMAT_PCM_16)},
      {"Wave64", SoundFile(SF_FORMAT_W64 | SF_FORMAT_PCM_16)},
      {"AIFF", SoundFile(SF_FORMAT_AIFF | SF_FORMAT_PCM_16)},
      {"AU", SoundFile(SF_FORMAT_AU | SF_FORMAT_PCM_16)},
      {"CAF", SoundFile(SF_FORMAT_CAF | SF_FORMAT_PCM_16)},
      {"FLAC", SoundFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16)},
      {"Ogg Vorbis", SoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS), false},
      {"WAV with its data after 70,000 bytes", WavAfterJunk(70000)},
  };
}

TEST(CutFiles, EveryCutOfANamedFileIsAnError) {
  ScratchDir dir;
  const std::string path = dir.Path("cut.snd");
  for (const Container& container : Containers()) {
    SCOPED_TRACE(container.name);
    const std::size_t size = container.bytes.size();
    {
      WriteBytes(path, container.bytes);
      const InProcessRun whole = AnalyseFile(path);
      ASSERT_TRUE(whole.Read) << "the whole file reads cleanly: " << whole.Err;
    }
    // Every cut through the header and the first samples, then a few through the sound data
    // and the last byte.
    std::vector<std::size_t> cuts;
    for (std::size_t n = 1; n < 200; ++n) cuts.push_back(n);
    for (const std::size_t n : {size / 3, size / 2, size * 2 / 3 + 1, size - 1}) cuts.push_back(n);
    if (size > 70200) cuts.push_back(70050);  // inside the JUNK chunk
    for (const std::size_t cut : cuts) {
      SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(size) + " bytes");
      WriteBytes(path, container.bytes.substr(0, cut));
      const InProcessRun run = AnalyseFile(path);
      EXPECT_FALSE(run.Read) << run.Err;
      const bool named =
          run.Err.find("sonimet-analyse: " + path + ": truncated") != std::string::npos ||
          run.Err.find("sonimet-analyse: " + path + ": not an audio file") != std::string::npos;
      EXPECT_TRUE(named) << run.Err;
      if (container.declares_length && cut >= size / 3) {
        EXPECT_NE(run.Err.find(": truncated"), std::string::npos) << run.Err;
      }
    }
  }
}

TEST(CutFiles, APipeIsHeldToTheLengthItsHeaderGives) {
  for (const Container& container : Containers()) {
    const std::string name = container.name;
    // libsndfile reads FLAC, CAF and RF64 from a pipe not at all or not whole; Ogg and Wave64
    // give no length it can see before their end.
    if (name == "FLAC" || name == "CAF" || name == "RF64" || name == "Ogg Vorbis" ||
        name == "Wave64") {
      continue;
    }
    SCOPED_TRACE(name);
    const std::size_t size = container.bytes.size();
    const std::size_t data_start = size - 2 * kFrames;
    const ToolRun whole = RunTool({"--summary", "-"}, container.bytes);
    EXPECT_EQ(whole.ExitCode, 0) << whole.Err;
    // Inside the last header field, then in the sound data.
    for (const std::size_t cut : {data_start - 2, data_start + 1001, size - 1}) {
      SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(size) + " bytes");
      const ToolRun run = RunTool({"--summary", "-"}, container.bytes.substr(0, cut));
      EXPECT_EQ(run.ExitCode, 1) << run.Err;
      const std::string line = "sonimet-analyse: standard input: ";
      const bool named =
          run.Err.find(line + "truncated") != std::string::npos ||
          (cut < data_start && run.Err.find(line + "not an audio file") != std::string::npos);
      EXPECT_TRUE(named) << run.Err;
    }
  }
}

TEST(CutFiles, AFormatLibsndfileReadsFromAPipeOnlyInPartIsRefused) {
  const ToolRun run = RunTool({"-"}, SoundFile(SF_FORMAT_RF64 | SF_FORMAT_PCM_16));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err,
            "sonimet-analyse: standard input: libsndfile cannot read this format from a pipe "
            "without losing its first samples; give the file by name\n");
}

TEST(CutFiles, PlaceholdersOfProgramsWritingToAPipeAreAccepted) {
  const std::string wav = SoundFile(kWav16);
  const std::string au = SoundFile(SF_FORMAT_AU | SF_FORMAT_PCM_16);
  // The RIFF size and the data size as a program writes them that cannot seek back.
  auto wav_declaring = [&](std::uint32_t size) {
    return wav.substr(0, 4) + Le32(size) + wav.substr(8, 32) + Le32(size) + wav.substr(44);
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"WAV, sizes 0xFFFFFFFF", wav_declaring(0xFFFFFFFF)},
      {"WAV, sizes 0x7FFFF000 (sox)", wav_declaring(0x7FFFF000)},
      {"AU, data size 0xFFFFFFFF", au.substr(0, 8) + "\xFF\xFF\xFF\xFF" + au.substr(12)},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(wav.substr(36, 4), "data");
    const std::string path = dir.Path("streamed");
    WriteBytes(path, c.bytes);
    for (const ToolRun& run :
         {RunTool({"--summary", path}), RunTool({"--summary", "-"}, c.bytes)}) {
      EXPECT_EQ(run.ExitCode, 0) << run.Err;
      EXPECT_NE(run.Out.find(": 3 blocks, 3 stable"), std::string::npos) << run.Out;
      EXPECT_EQ(run.Err, "") << "no conversion, nothing left over, no error";
    }
  }
}

}  // namespace
