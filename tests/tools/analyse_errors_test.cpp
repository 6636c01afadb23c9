// Inputs sonimet-analyse cannot read, edge inputs it reads, and command-line mistakes: one clear
// line each, the other inputs still analysed, the right exit status, never a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "run_tool.h"
#include "sound_files.h"

using testsound::Joined;
using testsound::Noise;
using testsound::RawBytes;
using testsound::Tone;
using testsound::WriteBytes;
using testsound::WriteSound;

namespace {

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Writes a sound file, then cuts it to `keep` of its length.
void WriteCutShort(const std::string& path, int format, double keep) {
  WriteSound(path, format, kSampleRate, 1, Noise(6 * kBlockLength));
  const auto size = std::filesystem::file_size(path);
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size * keep));
}

int CountLinesWith(const std::string& text, const std::string& part) {
  int count = 0;
  for (const std::string& line : Lines(text)) count += line.find(part) != std::string::npos;
  return count;
}

TEST(AnalyseErrors, BadInputGetsOneLineAndTheNextInputIsStillAnalysed) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;  // leaves nothing for a missing file
    const char* cause;
    bool raw = false;
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, "No such file or directory"},
      {"missing raw", [](const std::string&) {}, "No such file or directory", true},
      {"directory", [](const std::string& p) { std::filesystem::create_directory(p); },
       "Is a directory"},
      {"zero bytes", [](const std::string& p) { WriteBytes(p, ""); },
       "not an audio file libsndfile can read: "},
      {"text named .wav", [](const std::string& p) { WriteBytes(p, "just some words\n"); },
       "not an audio file libsndfile can read: "},
      {"WAV cut short", [](const std::string& p) { WriteCutShort(p, kWav16, 0.5); }, "truncated"},
      {"FLAC cut short",
       [](const std::string& p) { WriteCutShort(p, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.5); },
       "truncated"},
      {"Ogg cut short",
       [](const std::string& p) { WriteCutShort(p, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.5); },
       "truncated"},
      {"rate below any sound",
       [](const std::string& p) { WriteSound(p, kWav16, 100, 1, Noise(1000)); },
       "sample rate 100 Hz is not one of recorded sound (1000 to 768000 Hz are read)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string bad = dir.Path("bad.wav"), good = dir.Path("good.wav");
    c.make(bad);
    const std::vector<std::int16_t> tone = Tone(440, 10000, kBlockLength);
    if (c.raw) {
      WriteBytes(good, RawBytes(tone));
    } else {
      WriteSound(good, kWav16, kSampleRate, 1, tone);
    }
    std::vector<std::string> args = {bad, good};
    if (c.raw) args.insert(args.begin(), "--raw");

    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_EQ(CountLinesWith(run.Err, "sonimet-analyse: " + bad + ": " + c.cause), 1) << run.Err;
    EXPECT_EQ(CountLinesWith(run.Err, c.cause), 1) << run.Err;
    EXPECT_NE(run.Out.find(good + ":\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("440."), std::string::npos) << "the good input's row\n" << run.Out;
  }
}

// A 16-bit mono WAV of `frames` samples whose header gives `rate`, written byte by byte so that
// rates libsndfile refuses to write can be tried too.
std::string WavAtRate(std::uint32_t rate, std::size_t frames) {
  auto le32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                       static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  };
  const std::string samples = RawBytes(Noise(frames));
  const std::string body = "WAVE" + ("fmt " + le32(16) + le32(0x00010001) + le32(rate) +
                                     le32(rate * 2) + le32(0x00100002)) +
                           "data" + le32(static_cast<std::uint32_t>(samples.size())) + samples;
  return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST(AnalyseErrors, RatesThatCannotBeSoundAreRefusedInOurWords) {
  struct Case {
    std::uint32_t rate;
    const char* error;  // nullptr: read, converted
  };
  const char* const no_rate =
      "not an audio file libsndfile can read: its header gives no usable sample rate or channel "
      "count";
  const Case cases[] = {
      {0, no_rate},
      {173, "sample rate 173 Hz is not one of recorded sound (1000 to 768000 Hz are read)"},
      {999, "sample rate 999 Hz is not one of recorded sound (1000 to 768000 Hz are read)"},
      {1000, nullptr},
      {768001, "sample rate 768001 Hz is not one of recorded sound (1000 to 768000 Hz are read)"},
      {4000000000u, no_rate},
      {0xFFFFFFFFu, no_rate},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const std::string path = dir.Path("rate.wav");
    WriteBytes(path, WavAtRate(c.rate, 200));
    const ToolRun run = RunTool({"--summary", path});
    if (c.error == nullptr) {
      EXPECT_EQ(run.ExitCode, 0) << run.Err;
      EXPECT_NE(run.Err.find("1000 Hz mono 16-bit converted to 44100 Hz"), std::string::npos)
          << run.Err;
      EXPECT_NE(run.Out.find(": 2 blocks"), std::string::npos) << run.Out;
    } else {
      EXPECT_EQ(run.ExitCode, 1);
      EXPECT_EQ(run.Err, "sonimet-analyse: " + path + ": " + c.error + "\n");
    }
  }
}

TEST(AnalyseErrors, OnlyPipesGetThePipeHint) {
  const std::string hint = "(from a pipe only some formats";
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    const ToolRun run = RunTool({device});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err.find(hint), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(std::string("sonimet-analyse: ") + device + ": not an audio file"),
              std::string::npos)
        << run.Err;
  }
  const ToolRun piped = RunTool({"-"}, "just some words\n");
  EXPECT_EQ(piped.ExitCode, 1);
  EXPECT_NE(piped.Err.find(hint), std::string::npos) << piped.Err;
}

TEST(AnalyseErrors, UnreadableFileIsNamedWithItsCause) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, which reads a file whatever its mode";
  ScratchDir dir;
  const std::string path = dir.Path("locked.wav");
  WriteSound(path, kWav16, kSampleRate, 1, Tone(440, 10000, kBlockLength));
  chmod(path.c_str(), 0);
  const ToolRun run = RunTool({path});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "sonimet-analyse: " + path + ": Permission denied\n");
}

TEST(AnalyseErrors, ShortInputsAreNotErrors) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool raw;
    int rows;
    const char* note;  // on standard error
  };
  const Case cases[] = {
      {"WAV without samples", [](const std::string& p) { WriteSound(p, kWav16, 44100, 1, {}); },
       false, 0, "0 blocks: 0 samples, fewer than one block of 4096"},
      {"WAV one sample short of a block",
       [](const std::string& p) { WriteSound(p, kWav16, 44100, 1, Noise(kBlockLength - 1)); },
       false, 0, "0 blocks: 4095 samples"},
      {"raw without bytes", [](const std::string& p) { WriteBytes(p, ""); }, true, 0,
       "0 blocks: 0 samples"},
      {"raw with a stray byte",
       [](const std::string& p) { WriteBytes(p, RawBytes(Noise(kBlockLength + 3)) + "x"); }, true,
       1, "3 samples after the last whole block not analysed; 1 byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir.Path("short");
    c.make(path);
    std::vector<std::string> args = {path};
    if (c.raw) args.insert(args.begin(), "--raw");
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Lines(run.Out).size(), 1u + c.rows) << "the header and the rows\n" << run.Out;
    ASSERT_EQ(Lines(run.Err).size(), 1u) << run.Err;
    EXPECT_NE(run.Err.find("sonimet-analyse: " + path + ": " + c.note), std::string::npos)
        << run.Err;
  }
}

TEST(AnalyseErrors, CommandLineMistakesExitTwoWithAHint) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--frobnicate", "tone.wav"}, "unknown option '--frobnicate'"},
      {{"tone.wav", "-x"}, "unknown option '-x'"},
      {{}, "no input given"},
      {{"--json", "--summary"}, "no input given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err,
              std::string("sonimet-analyse: ") + c.message + " (try 'sonimet-analyse --help')\n");
  }
}

TEST(AnalyseErrors, HelpAndVersionGoToStandardOutput) {
  const ToolRun help = RunTool({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Err, "");
  EXPECT_EQ(help.Out.rfind("Usage: sonimet-analyse [options] FILE...\n", 0), 0u) << help.Out;
  for (const char* option : {"--raw", "--json", "--summary", "--help", "--version"}) {
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(RunTool({"-h"}).Out, help.Out);

  const ToolRun version = RunTool({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out, std::string("sonimet-analyse ") + SONIMET_VERSION + "\n");
}

}  // namespace
