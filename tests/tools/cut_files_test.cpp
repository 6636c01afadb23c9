// Files that end before the length their header declares, wherever the cut falls, are errors
// whether they are named or come through a pipe; the placeholders of programs that write to a
// pipe are not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>

#include "analyse_input.h"
#include "run_tool.h"
#include "sound_files.h"

using testsound::kWav16;
using testsound::Le32;
using testsound::Noise;
using testsound::RawBytes;
using testsound::Tone;
using testsound::WriteBytes;
using testsound::WriteSound;

namespace {

constexpr std::size_t kFrames = 3 * kBlockLength;


// The whole file as libsndfile writes it: a tone of three blocks.
std::string SoundFile(int format) {
  ScratchDir dir;
  const std::string path = dir.Path("whole");
  WriteSound(path, format, kSampleRate, 1, Tone(440, 10000, kFrames));
  return ReadWhole(path);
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

// One input read for its summary in this process, and the same bytes through a pipe, written by
// a thread of their own as `cat` would.
struct SummaryRun {
  std::string Out, Err;
};

SummaryRun Summarise(const std::string& path) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  OutputContext context;
  context.Out = out;
  context.Err = err;
  AnalyseOptions options;
  options.Summary = true;
  AnalyseInput(path, options, context);
  SummaryRun run;
  for (auto [file, text] : {std::pair{out, &run.Out}, std::pair{err, &run.Err}}) {
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) *text += static_cast<char>(c);
    std::fclose(file);
  }
  return run;
}

SummaryRun SummariseThroughAPipe(const std::string& bytes) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  std::thread writer([&bytes, in = ends[1]] {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(in, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(in);
  });
  SummaryRun run = Summarise("/proc/self/fd/" + std::to_string(ends[0]));
  // What the reading left is taken here, so that the writer can finish.
  char rest[4096];
  while (read(ends[0], rest, sizeof rest) > 0) {
  }
  writer.join();
  close(ends[0]);
  return run;
}

struct Container {
  const char* name;
  const char* format;  // as the error line names it
  std::string bytes;
  bool from_pipe = true;  // libsndfile reads it from a pipe
};

std::vector<Container> Containers() {
  return {
      {"WAV", "WAV", SoundFile(kWav16)},
      {"WAVE_FORMAT_EXTENSIBLE", "WAV", SoundFile(SF_FORMAT_WAVEX | SF_FORMAT_PCM_16)},
      // libsndfile's decoder gives silence up to the announced length of a cut pipe.
      {"WAV, IMA ADPCM", "WAV", SoundFile(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM)},
      {"RF64", "RF64", SoundFile(SF_FORMAT_RF64 | SF_FORMAT_PCM_16), false},
      {"Wave64", "Wave64", SoundFile(SF_FORMAT_W64 | SF_FORMAT_PCM_16)},
      {"AIFF", "AIFF", SoundFile(SF_FORMAT_AIFF | SF_FORMAT_PCM_16)},
      {"AU", "AU", SoundFile(SF_FORMAT_AU | SF_FORMAT_PCM_16)},
      {"CAF", "CAF", SoundFile(SF_FORMAT_CAF | SF_FORMAT_PCM_16), false},
      {"NIST", "NIST", SoundFile(SF_FORMAT_NIST | SF_FORMAT_PCM_16)},
      {"FLAC", "FLAC", SoundFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16), false},
      {"Ogg Vorbis", "Ogg", SoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS)},
      {"WAV with its data after 70,000 bytes", "WAV", WavAfterJunk(70000)},
  };
}

// Where each Ogg page starts, from the capture pattern and the lengths in its header.
std::vector<std::size_t> OggPageStarts(const std::string& bytes) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
    starts.push_back(at);
    const auto segments = static_cast<unsigned char>(bytes[at + 26]);
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i)
      body += static_cast<unsigned char>(bytes[at + 27 + i]);
    at += 27 + segments + body;
  }
  return starts;
}

// Every cut through the header and the first samples, a few through the sound data and the last
// byte, and for Ogg every page boundary and a byte either side of it.
std::vector<std::size_t> Cuts(const Container& container, std::size_t first) {
  const std::size_t size = container.bytes.size();
  std::vector<std::size_t> cuts;
  for (std::size_t n = first; n < 200; ++n) cuts.push_back(n);
  for (const std::size_t n : {size / 3, size / 2, size * 2 / 3 + 1, size - 1}) cuts.push_back(n);
  if (size > 70200) cuts.push_back(70050);  // inside the JUNK chunk
  if (std::string_view(container.format) == "Ogg") {
    const std::vector<std::size_t> pages = OggPageStarts(container.bytes);
    EXPECT_GE(pages.size(), 3u) << "header pages and sound pages";
    for (const std::size_t page : pages) {
      if (page == 0) continue;
      cuts.insert(cuts.end(), {page - 1, page, page + 1});
    }
  }
  return cuts;
}

// The error line of a cut: the word, the format, and how far the file got (in bytes, pages or
// frames).
void ExpectCutLine(const std::string& err, const std::string& shown, const Container& container) {
  const std::string start =
      "sonimet-analyse: " + shown + ": truncated " + container.format + " file: ";
  const std::size_t at = err.find(start);
  ASSERT_NE(at, std::string::npos) << err;
  const std::string line = err.substr(at, err.find('\n', at) - at);
  const bool how_far =
      line.find(" bytes") != std::string::npos || line.find(" frames") != std::string::npos;
  EXPECT_TRUE(how_far) << line;
  EXPECT_EQ(line.find("libsndfile"), std::string::npos) << "in our words: " << line;
}

TEST(CutFiles, EveryCutOfANamedFileSaysItIsCutAndWhere) {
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
    // Too short to name a format: not taken for sound, whatever it is.
    for (std::size_t cut = 1; cut < 4; ++cut) {
      WriteBytes(path, container.bytes.substr(0, cut));
      EXPECT_FALSE(AnalyseFile(path).Read);
    }
    for (const std::size_t cut : Cuts(container, 4)) {
      SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(size) + " bytes");
      WriteBytes(path, container.bytes.substr(0, cut));
      const InProcessRun run = AnalyseFile(path);
      EXPECT_FALSE(run.Read) << run.Err;
      ExpectCutLine(run.Err, path, container);
    }
  }
}

TEST(CutFiles, APipeCutShortIsToldAsANamedFileIs) {
  for (const Container& container : Containers()) {
    if (!container.from_pipe) continue;
    SCOPED_TRACE(container.name);
    const std::size_t size = container.bytes.size();
    const std::size_t data_start = size - 2 * kFrames;
    const ToolRun whole = RunTool({"--summary", "-"}, container.bytes);
    EXPECT_EQ(whole.ExitCode, 0) << whole.Err;
    // Inside the first header field and the last, then in the sound data; for Ogg, every page
    // boundary.
    std::vector<std::size_t> cuts = {6, data_start - 2, data_start + 1001, size - 1};
    if (size < 3 * kFrames) cuts = {6, 50, size / 2, size - 1};  // compressed sound data
    if (std::string_view(container.format) == "Ogg") {
      cuts = {6, 40, size / 2, size - 1};
      for (const std::size_t page : OggPageStarts(container.bytes)) {
        if (page > 0) cuts.push_back(page);
      }
    }
    for (const std::size_t cut : cuts) {
      SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(size) + " bytes");
      const ToolRun run = RunTool({"--summary", "-"}, container.bytes.substr(0, cut));
      EXPECT_EQ(run.ExitCode, 1) << run.Err;
      ExpectCutLine(run.Err, "standard input", container);
    }
  }
}

// Formats whose header gives no length cannot be told whole from cut: they are refused, whole
// or not, named or piped.
TEST(CutFiles, FormatsWithoutADeclaredLengthAreRefused) {
  struct Case {
    const char* format;
    int sndfile_format;
  };
  const Case cases[] = {
      {"VOC", SF_FORMAT_VOC | SF_FORMAT_PCM_16},
      {"IRCAM", SF_FORMAT_IRCAM | SF_FORMAT_PCM_16},
      {"PAF", SF_FORMAT_PAF | SF_FORMAT_PCM_16},
  };
  ScratchDir dir;
  const std::string path = dir.Path("sound");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string bytes = SoundFile(c.sndfile_format);
    const std::string refusal = std::string(c.format) + " files are not read: ";
    for (const std::size_t cut : {bytes.size(), bytes.size() - 1001, std::size_t{30}}) {
      SCOPED_TRACE(cut);
      WriteBytes(path, bytes.substr(0, cut));
      for (const auto& [run, shown] :
           {std::pair{RunTool({path}), path},
            std::pair{RunTool({"-"}, bytes.substr(0, cut)), std::string("standard input")}}) {
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find("sonimet-analyse: " + shown + ": " + refusal), std::string::npos)
            << run.Err;
      }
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

// A header that announces far more sound than the input holds: libsndfile's Microsoft ADPCM
// decoder reading a pipe makes up sound for as long as the header says (here a day of it). The
// reading ends soon after the pipe's last byte and says why.
TEST(CutFiles, APipedHeaderAnnouncingMoreThanItHoldsEndsSoonAndSaysSo) {
  const std::string whole = SoundFile(SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM);
  // Its frame count (the fact chunk) overstated and its data size the placeholder of a program
  // writing to a pipe; the RIFF size still true.
  std::string overstated = whole;
  for (const auto& [chunk, value] : {std::pair{"fact", 0xF0000000u}, {"data", 0xFFFFFFFFu}}) {
    const std::size_t at = overstated.find(chunk);
    ASSERT_NE(at, std::string::npos) << chunk;
    overstated.replace(at + (std::string_view(chunk) == "fact" ? 8 : 4), 4, Le32(value));
  }
  const ToolRun piped = RunTool({"--summary", "-"}, overstated);
  EXPECT_EQ(piped.ExitCode, 1) << piped.Err;
  ExpectCutLine(piped.Err, "standard input", {"MS ADPCM", "WAV", overstated});
  EXPECT_NE(piped.Err.find(" frames, the input ends near frame "), std::string::npos) << piped.Err;

  // The whole file through a pipe reads as it always has.
  const ToolRun as_written = RunTool({"--summary", "-"}, whole);
  EXPECT_EQ(as_written.ExitCode, 0) << as_written.Err;
  EXPECT_NE(as_written.Out.find(": 3 blocks, 3 stable"), std::string::npos) << as_written.Out;
}

namespace {

// What one run made of an input: its blocks, and the frames its error line says were read.
struct Reading {
  int Blocks = -1;
  long Frames = -1;  // -1 when no error line counts them
};

Reading ReadingOf(const std::string& out, const std::string& err) {
  Reading reading;
  const std::size_t blocks = out.find(": ");
  if (blocks != std::string::npos) reading.Blocks = std::atoi(out.c_str() + blocks + 2);
  for (std::size_t at = err.find("after "); at != std::string::npos;
       at = err.find("after ", at + 1)) {
    if (at + 6 < err.size() && err[at + 6] >= '0' && err[at + 6] <= '9') {
      reading.Frames = std::atol(err.c_str() + at + 6);
    }
  }
  if (err.find("before any sound") != std::string::npos) reading.Frames = 0;
  return reading;
}

struct Codec {
  const char* name;
  int format;
  int cuts;  // through the sound data, evenly
};

// Every encoding libsndfile reads from a pipe, those whose decoder would give sound past the
// end of a cut input among them. Cut anywhere in its sound, a piped file gives no more blocks
// than the same bytes by name, and its error counts no more frames; whole, it reads the same.
TEST(CutFiles, APipedCutOfEveryCodecGivesNoMoreThanByName) {
  const Codec kCodecs[] = {
      {"WAV, IMA ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 99},
      {"WAV, Microsoft ADPCM", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 99},
      {"WAV, G.721", SF_FORMAT_WAV | SF_FORMAT_G721_32, 12},
      {"WAV, NMS ADPCM", SF_FORMAT_WAV | SF_FORMAT_NMS_ADPCM_16, 12},
      {"Wave64, Microsoft ADPCM", SF_FORMAT_W64 | SF_FORMAT_MS_ADPCM, 12},
      {"AIFF, IMA ADPCM", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 12},
      {"AIFF, DWVW 16-bit", SF_FORMAT_AIFF | SF_FORMAT_DWVW_16, 12},
      {"WAV, 16-bit", kWav16, 6},
      {"WAV, 8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 6},
      {"WAV, float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 6},
      {"WAV, A-law", SF_FORMAT_WAV | SF_FORMAT_ALAW, 6},
      {"AIFF, u-law", SF_FORMAT_AIFF | SF_FORMAT_ULAW, 6},
      {"AU, 24-bit", SF_FORMAT_AU | SF_FORMAT_PCM_24, 6},
      {"NIST, 16-bit", SF_FORMAT_NIST | SF_FORMAT_PCM_16, 6},
      {"Wave64, 16-bit", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 6},
  };
  ScratchDir dir;
  const std::string path = dir.Path("cut");
  for (const Codec& codec : kCodecs) {
    SCOPED_TRACE(codec.name);
    WriteSound(path, codec.format, kSampleRate, 1, Tone(440, 10000, 8 * kBlockLength));
    const std::string whole = ReadWhole(path);
    {
      const SummaryRun named = Summarise(path);
      const SummaryRun piped = SummariseThroughAPipe(whole);
      EXPECT_EQ(piped.Err.find("truncated"), std::string::npos) << piped.Err;
      EXPECT_EQ(ReadingOf(piped.Out, piped.Err).Blocks, 8);
      EXPECT_EQ(ReadingOf(named.Out, named.Err).Blocks, 8);
    }
    // From inside the header's last field to the last byte.
    const std::size_t first = 60, last = whole.size() - 1;
    for (int i = 0; i < codec.cuts; ++i) {
      const std::size_t cut = first + (last - first) * static_cast<std::size_t>(i) /
                                          static_cast<std::size_t>(codec.cuts - 1);
      SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(whole.size()));
      WriteBytes(path, whole.substr(0, cut));
      const SummaryRun named = Summarise(path);
      const SummaryRun piped = SummariseThroughAPipe(whole.substr(0, cut));
      const Reading by_name = ReadingOf(named.Out, named.Err);
      const Reading by_pipe = ReadingOf(piped.Out, piped.Err);
      EXPECT_NE(piped.Err.find("truncated "), std::string::npos) << piped.Err;
      // No summary at all (a cut inside the header) is no block.
      EXPECT_LE(std::max(by_pipe.Blocks, 0), std::max(by_name.Blocks, 0))
          << piped.Out << piped.Err;
      EXPECT_LE(by_pipe.Frames, by_name.Frames) << piped.Err << named.Err;
      if (by_pipe.Blocks > 0) {
        EXPECT_GE(by_pipe.Frames, by_pipe.Blocks * static_cast<long>(kBlockLength))
            << "the error counts every block analysed: " << piped.Err;
      }
    }
  }
}

// What libsndfile reads only from a file it can seek in is refused from a pipe as such, whole or
// cut, never called damaged or read as no sound.
TEST(CutFiles, WhatPipesCannotCarryIsRefusedAsSuch) {
  const Codec kCodecs[] = {
      {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
      {"GSM 6.10 in WAV", SF_FORMAT_WAV | SF_FORMAT_GSM610, 0},
      {"IMA ADPCM in Wave64", SF_FORMAT_W64 | SF_FORMAT_IMA_ADPCM, 0},
      {"32kbs G721 ADPCM in AU", SF_FORMAT_AU | SF_FORMAT_G721_32, 0},
  };
  ScratchDir dir;
  const std::string path = dir.Path("sound");
  for (const Codec& codec : kCodecs) {
    SCOPED_TRACE(codec.name);
    WriteSound(path, codec.format, kSampleRate, 1, Tone(440, 10000, 8 * kBlockLength));
    const std::string whole = ReadWhole(path);
    const ToolRun named = RunTool({"--summary", path});
    EXPECT_EQ(named.ExitCode, 0) << "read by name: " << named.Err;
    for (const std::size_t cut : {whole.size(), whole.size() / 2}) {
      const ToolRun piped = RunTool({"--summary", "-"}, whole.substr(0, cut));
      EXPECT_EQ(piped.ExitCode, 1) << piped.Err;
      EXPECT_EQ(piped.Out, "");
      EXPECT_EQ(piped.Err, "sonimet-analyse: standard input: pipes cannot carry " +
                               std::string(codec.name) +
                               ": libsndfile reads it only from a file it can seek in; give the "
                               "file by name\n");
    }
  }
}

}  // namespace
