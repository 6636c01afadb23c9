// Inputs sonimet-analyse cannot read, edge inputs it reads, and command-line mistakes: one clear
// line each, the other inputs still analysed, the right exit status, never a crash.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>

#include "analyse_options.h"
#include "run_tool.h"
#include "sound_files.h"

using testsound::Joined;
using testsound::kWav16;
using testsound::Noise;
using testsound::RawBytes;
using testsound::Tone;
using testsound::WriteBytes;
using testsound::WriteSound;

namespace {

// Writes a sound file, then cuts it to `keep` of its length.
void WriteCutShort(const std::string& path, int format, double keep) {
  // Six blocks are 24,576 samples, 49,152 bytes of sound in a 16-bit WAV. Keeping 0.5 leaves the
  // header whole and still stating the full length, with only about half of the sound behind it.
  WriteSound(path, format, kSampleRate, 1, Noise(6 * kBlockLength));
  const auto size = std::filesystem::file_size(path);
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(static_cast<double>(size) * keep));
}

// Counts lines, not matches: each comparison adds 0 or 1, so a line that holds part twice counts
// once. An empty part would match every line.
int CountLinesWith(const std::string& text, const std::string& part) {
  int count = 0;
  for (const std::string& line : Lines(text)) count += line.find(part) != std::string::npos;
  return count;
}

// Puts the bad input before a good one, so that the good one's output shows the run went on. The
// exit status must still be 1, because one of the two failed.
TEST(AnalyseErrors, BadInputGetsOneLineAndTheNextInputIsStillAnalysed) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;  // leaves nothing for a missing file
    const char* cause;
    bool raw = false;
  };
  // A cause that ends in a colon and a space leaves the reason after it open: the checks look for
  // a part of the line, not the whole of it.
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
    // --raw holds for the whole run, so the good input must be headerless as well; the header of a
    // WAV would be taken for samples.
    if (c.raw) {
      WriteBytes(good, RawBytes(tone));
    } else {
      WriteSound(good, kWav16, kSampleRate, 1, tone);
    }
    std::vector<std::string> args = {bad, good};
    if (c.raw) args.insert(args.begin(), "--raw");

    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    // The first count wants program name, path and cause together on one line. The second wants
    // the cause on no other line, so a repeated report fails.
    EXPECT_EQ(CountLinesWith(run.Err, "sonimet-analyse: " + bad + ": " + c.cause), 1) << run.Err;
    EXPECT_EQ(CountLinesWith(run.Err, c.cause), 1) << run.Err;
    EXPECT_NE(run.Out.find(good + ":\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("440."), std::string::npos) << "the good input's row\n" << run.Out;
  }
}

// Runs the tool as a user without privileges: as root (as in CI), from a child process that has
// dropped to the unprivileged "nobody" (65534), since root reads a file whatever its mode. The
// child hands the run's exit code and standard error back through a pipe.
ToolRun RunToolUnprivileged(const std::vector<std::string>& args) {
  // Without root there is nothing to drop, and setgroups would be refused. Run this way the result
  // carries Out too; the way through the child fills in ExitCode and Err only.
  if (geteuid() != 0) return RunTool(args);
  int channel[2];
  if (pipe(channel) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(channel[0]);
    std::string report;
    int status = 0;
    // The user id goes last, because changing the groups and the group id needs the root rights
    // that setuid gives up. If a step fails the tool is not run: as root it would open the locked
    // file and prove nothing.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
      // The same form as a real report, a number, a newline and a text, so the parent needs no
      // second way to parse it. The caller's check for exit code 1 then fails and shows the text.
      report = "-100\ncould not drop privileges";
      status = 1;
    } else {
      // An exception must not get out of the child's branch: the child is a copy of the whole test
      // process, and unwinding would carry it back into the test runner, which would go on with
      // the tests a second time.
      try {
        const ToolRun run = RunTool(args);
        report = std::to_string(run.ExitCode) + "\n" + run.Err;
      } catch (const std::exception& error) {
        report = "-101\n" + std::string(error.what());
        status = 1;
      }
    }
    // write may take fewer bytes than it is given, so each turn goes on where the last one
    // stopped. On an error the child gives up and the parent gets what was sent so far.
    for (std::size_t at = 0; at < report.size();) {
      const ssize_t n = write(channel[1], report.data() + at, report.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    // _exit skips the exit handlers and does not flush the output buffers copied from the parent,
    // which could otherwise be printed twice. The parent ignores status and judges by the report.
    _exit(status);
  }
  // The parent's own copy of the write end has to be closed first: read reports the end only when
  // no writer is left, so the loop below would otherwise wait for ever.
  close(channel[1]);
  std::string report;
  char chunk[4096];
  // The pipe is read to its end before waitpid. In the other order a report larger than the pipe's
  // buffer would block the child in write while the parent waited for it to exit.
  for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) > 0;) {
    report.append(chunk, static_cast<std::size_t>(n));
  }
  close(channel[0]);
  waitpid(child, nullptr, 0);
  ToolRun run;
  const std::size_t line_end = report.find('\n');
  // Only the first newline separates; later ones belong to the error text. "1\nsome text\n" gives
  // ExitCode 1 and Err "some text\n". With no newline the child ended before it could report, and
  // the caller gets a ToolRun with nothing filled in.
  if (line_end == std::string::npos) return run;
  run.ExitCode = std::stoi(report.substr(0, line_end));
  run.Err = report.substr(line_end + 1);
  return run;
}

// A 16-bit mono WAV of `frames` samples whose header gives `rate`, written byte by byte so that
// rates libsndfile refuses to write can be tried too.
std::string WavAtRate(std::uint32_t rate, std::size_t frames) {
  auto le32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                       static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  };
  const std::string samples = RawBytes(Noise(frames));
  // Each packed le32 holds two 16-bit fields, the low half first: 0x00010001 is format tag 1 (PCM)
  // and one channel, 0x00100002 is block alignment 2 and 16 bits. rate * 2 wraps for the largest
  // rates: 4,000,000,000 gives 3,705,032,704. The parentheses make a string before "WAVE" is put
  // in front, as two literals cannot be added.
  const std::string body = "WAVE" + ("fmt " + le32(16) + le32(0x00010001) + le32(rate) +
                                     le32(rate * 2) + le32(0x00100002)) +
                           "data" + le32(static_cast<std::uint32_t>(samples.size())) + samples;
  // The size counts what follows it: for 200 frames 4 bytes of "WAVE", 24 of the fmt chunk, 8 of
  // the data chunk's head and 400 of samples, 436 in all.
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
  // The two largest rates do not fit a signed 32-bit int, the type in which libsndfile gives a
  // rate: they would read as -294,967,296 and -1. They are therefore expected among the unusable
  // rates, with 0, and not among those above 768,000 Hz.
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
    // 200 samples at 1000 Hz last 0.2 seconds, which is 8820 samples at 44,100 Hz: two whole
    // blocks of 4096 and 628 samples over.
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

// Highest byte first, as AIFF wants its numbers: 18 becomes 00 00 00 12 in hexadecimal. The zero
// bytes stay in the string, since it is built from four separate characters.
std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A mono 16-bit AIFF of two silent blocks whose rate is the 80-bit float `rate`.
std::string AiffAtRate(const std::string& rate) {
  // The 18 bytes announced for COMM are channels (2), frames (4), bits (2) and rate (10), so rate
  // must be exactly ten bytes long. The literals are given with their lengths because a zero byte
  // would otherwise end them.
  const std::string comm =
      std::string("\0\1", 2) + Be32(2 * kBlockLength) + std::string("\0\x10", 2) + rate;
  // The first eight bytes are the SSND chunk's offset and block size fields; the sound after them
  // is 2 * 4096 samples of two bytes, 16,384 bytes.
  const std::string ssnd = std::string(8, '\0') + std::string(4 * kBlockLength, '\0');
  const std::string body = "AIFF" + std::string("COMM") + Be32(18) + comm + "SSND" +
                           Be32(static_cast<std::uint32_t>(ssnd.size())) + ssnd;
  return "FORM" + Be32(static_cast<std::uint32_t>(body.size())) + body;
}

// A WAV whose fmt chunk holds `fields` (format tag, channels, rate, bytes a second, block
// alignment, bits), then two silent blocks.
std::string WavWithFormat(const std::vector<std::uint32_t>& fields) {
  std::string fmt;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Rate and bytes a second take four bytes and the other fields two, 16 for the six. The lowest
    // byte goes first, so 44100 (0xAC44) is written 44 AC 00 00.
    const int bytes = i == 2 || i == 3 ? 4 : 2;
    for (int b = 0; b < bytes; ++b) fmt += static_cast<char>(fields[i] >> (8 * b));
  }
  const std::string data(4 * kBlockLength, '\0');
  auto le32 = [](std::size_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  const std::string body = "WAVEfmt " + le32(fmt.size()) + fmt + "data" + le32(data.size()) + data;
  return "RIFF" + le32(body.size()) + body;
}

// Damaged headers are told in the tool's words, named or piped: libsndfile's own sentences
// ("Channel count is zero", "Supported file format but file is malformed") mean little to a user.
TEST(AnalyseErrors, DamagedHeadersAreToldInOurWords) {
  const std::string unreadable = "not an audio file libsndfile can read: ";
  const std::string not_finite =
      "invalid sample rate: the header gives one that is not a finite number";
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"no channels", WavWithFormat({1, 0, 44100, 88200, 2, 16}),
       unreadable + "its header gives no usable channel count"},
      {"an unknown format tag", WavWithFormat({0x1234, 1, 44100, 88200, 2, 16}),
       unreadable + "its format chunk is damaged"},
      {"0 bits a sample", WavWithFormat({1, 1, 44100, 88200, 2, 0}),
       unreadable + "its sound is in an encoding libsndfile cannot decode"},
      {"AIFF at an infinite rate", AiffAtRate(std::string("\x7F\xFF\x80\0\0\0\0\0\0\0", 10)),
       not_finite},
      {"AIFF at a rate of NaN", AiffAtRate(std::string("\x7F\xFF\xC0\0\0\0\0\0\0\0", 10)),
       not_finite},
      {"AIFF at a rate of minus NaN", AiffAtRate(std::string("\xFF\xFF\xC0\0\0\0\0\0\0\0", 10)),
       not_finite},
  };
  ScratchDir dir;
  const std::string path = dir.Path("damaged");
  {
    // Exponent 0x400E less the bias 0x3FFF is 15, which puts the leading mantissa bits at 0xAC44,
    // or 44,100. This run is the control: it shows that in the AIFF cases below nothing but the
    // rate is at fault.
    WriteBytes(path, AiffAtRate(std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10)));
    const ToolRun whole = RunTool({"--summary", path});
    ASSERT_EQ(whole.ExitCode, 0) << "the same AIFF at 44,100 Hz reads: " << whole.Err;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.bytes);
    // Both runs are over before the body starts, since building the list makes them. The second
    // name is spelled as a std::string because both pairs must have the same type.
    for (const auto& [run, shown] :
         {std::pair{RunTool({"--summary", path}), path},
          std::pair{RunTool({"--summary", "-"}, c.bytes), std::string("standard input")}}) {
      EXPECT_EQ(run.ExitCode, 1);
      EXPECT_EQ(run.Err, "sonimet-analyse: " + shown + ": " + c.error + "\n");
    }
  }
}

// Neither device is a pipe, so advice about pipes would mislead. /dev/zero also never ends, so a
// tool that tried to read all of it first would not return. The last run shows that the hint does
// appear for a pipe.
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
  ScratchDir dir;
  const std::string path = dir.Path("locked.wav");
  // Only the file's own mode stands in the way: its directory is open to everyone.
  std::filesystem::permissions(
      std::filesystem::path(path).parent_path(),
      std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
          std::filesystem::perms::others_exec);
  WriteSound(path, kWav16, kSampleRate, 1, Tone(440, 10000, kBlockLength));
  // The mode is taken away only after the sound is written, as an ordinary owner could not open
  // the file for writing any more.
  chmod(path.c_str(), 0);
  const ToolRun run = RunToolUnprivileged({path});
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  EXPECT_EQ(run.Err, "sonimet-analyse: " + path + ": Permission denied\n");
}

// Too little sound is a result and not a failure: the exit status stays 0, the table keeps its
// header, and one line on standard error tells what was left out.
TEST(AnalyseErrors, ShortInputsAreNotErrors) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool raw;
    int rows;
    const char* note;  // on standard error
  };
  // The last case has 4096 + 3 samples and one byte: one row, three samples over, and a byte that
  // is only half a sample.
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
    EXPECT_EQ(Lines(run.Out).size(), 1u + static_cast<std::size_t>(c.rows))
        << "the header and the rows\n"
        << run.Out;
    ASSERT_EQ(Lines(run.Err).size(), 1u) << run.Err;
    EXPECT_NE(run.Err.find("sonimet-analyse: " + path + ": " + c.note), std::string::npos)
        << run.Err;
  }
}

// Status 2 sets a mistake on the command line apart from an input that cannot be read, which gives
// 1. The exact error text also shows that no input was tried: nothing here makes tone.wav, yet no
// missing file is told.
TEST(AnalyseErrors, CommandLineMistakesExitTwoWithAHint) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // "-" counts as an input, so --live refuses it as it does a named file, while options alone do
  // not count as one. "--device=" with nothing after it is told like --device without a value.
  const Case cases[] = {
      {{"--frobnicate", "tone.wav"}, "unknown option '--frobnicate'"},
      {{"tone.wav", "-x"}, "unknown option '-x'"},
      {{}, "no input given"},
      {{"--json", "--summary"}, "no input given"},
      {{"--live", "tone.wav"}, "--live records the default input and takes no FILE"},
      {{"--live", "-"}, "--live records the default input and takes no FILE"},
      {{"--live", "--raw"}, "--raw is for inputs; --live takes none"},
      {{"--duration", "2", "tone.wav"}, "--duration goes with --live"},
      {{"--live", "--duration"}, "--duration needs a number of seconds"},
      {{"--device", "mic", "tone.wav"}, "--device goes with --live"},
      {{"--live", "--device"}, "--device needs the name or description of a recording source"},
      {{"--live", "--device="}, "--device needs the name or description of a recording source"},
      {{"--list-devices", "tone.wav"}, "--list-devices takes no other input"},
      {{"--list-devices", "--live"}, "--list-devices takes no other input"},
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

// --duration takes decimal seconds, and a value it refuses is told with the limit it broke.
TEST(AnalyseErrors, DurationTakesDecimalSecondsWithinItsLimits) {
  const std::string decimal = "--duration takes decimal seconds, such as 30 or 2.5, not ";
  const std::string above_zero = "--duration must be above 0 seconds, not ";
  const std::string at_most = "--duration must be at most 3153600000 seconds (100 years), not ";
  // 400 nines are more than a double can hold (about 1.8e308) but are still plain decimal digits,
  // so they must be told as over the limit. 1e400 is refused for its form instead.
  const std::string huge(400, '9');
  struct Case {
    std::string value;
    std::string message;
  };
  // The form is judged before the size: -2 is a decimal number that breaks a limit, while +5 and
  // 1e3 fail on their form. The upper limit is 100 * 365 * 86,400 seconds; it is allowed itself,
  // and half a second more is not.
  const Case cases[] = {
      {"0x10", decimal + "'0x10'"},
      {"1e400", decimal + "'1e400'"},
      {"1e3", decimal + "'1e3'"},
      {"inf", decimal + "'inf'"},
      {"nan", decimal + "'nan'"},
      {"soon", decimal + "'soon'"},
      {"", decimal + "''"},
      {".", decimal + "'.'"},
      {"1.2.3", decimal + "'1.2.3'"},
      {" 5", decimal + "' 5'"},
      {"5s", decimal + "'5s'"},
      {"+5", decimal + "'+5'"},
      {"0", above_zero + "'0'"},
      {"0.000", above_zero + "'0.000'"},
      {"-2", above_zero + "'-2'"},
      {"-0.5", above_zero + "'-0.5'"},
      {"3153600000.5", at_most + "'3153600000.5'"},
      {huge, at_most + "'" + huge + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("--duration " + c.value);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--live", "--duration", c.value},
          std::vector<std::string>{"--live", "--duration=" + c.value}}) {
      const ToolRun run = RunTool(args);
      EXPECT_EQ(run.ExitCode, 2);
      EXPECT_EQ(run.Err, "sonimet-analyse: " + c.message + " (try 'sonimet-analyse --help')\n");
    }
  }
  // Values within the limits parse, as the library sees them.
  for (const auto& [value, seconds] : {std::pair<const char*, double>{"30", 30.0},
                                       {"2.5", 2.5},
                                       {".5", 0.5},
                                       {"7.", 7.0},
                                       {"0.001", 0.001},
                                       {"3153600000", 3153600000.0}}) {
    SCOPED_TRACE(value);
    // These values go straight to ParseOptions, because running the tool with a valid --live
    // command line would start a recording.
    const char* argv[] = {"sonimet-analyse", "--live", "--duration", value};
    const ParsedOptions parsed = ParseOptions(4, argv);
    EXPECT_EQ(parsed.Error, "");
    // The comparison is exact, so 0.001 has to parse to the very double the compiler makes of the
    // same literal.
    EXPECT_EQ(parsed.Options.Duration, seconds);
  }
}

TEST(AnalyseErrors, HelpAndVersionGoToStandardOutput) {
  const ToolRun help = RunTool({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Err, "");
  // rfind with position 0 can match only at the very start, so a result of 0 means that the text
  // begins with this line.
  EXPECT_EQ(help.Out.rfind("Usage: sonimet-analyse [options] FILE...\n", 0), 0u) << help.Out;
  for (const char* option : {"--raw", "--json", "--summary", "--help", "--version"}) {
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  }
  for (const char* option : {"--live", "--duration SECONDS"}) {
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(RunTool({"-h"}).Out, help.Out);

  const ToolRun version = RunTool({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out.rfind(std::string("sonimet-analyse ") + SONIMET_VERSION + "\n", 0), 0u)
      << version.Out;
  EXPECT_NE(version.Out.find("License GPL-3.0-or-later"), std::string::npos) << version.Out;
}

}  // namespace
