// What sonimet-analyse prints for readable inputs: the table, the JSON lines, the summary, the
// conversion of foreign formats, and several inputs at once.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "block_analysis.h"
#include "frequency_text.h"
#include "note_naming.h"
#include "run_tool.h"
#include "sound_files.h"

using testsound::BlockOf;
using testsound::Joined;
using testsound::kWav16;
using testsound::Noise;
using testsound::RawBytes;
using testsound::Tone;
using testsound::WriteSound;

namespace {

// Exactly one block long, so that joining it into a signal does not shift the block boundaries of
// what follows.
const std::vector<std::int16_t> kSilentBlock(kBlockLength, 0);

// The EXPECTs do not stop the function: a line that fails to parse yields an empty object, whose
// missing keys read as 0, false or "". Text after the object is a parse error as well, so a line
// passes only if it holds one object and nothing more.
QJsonObject ParseObject(const std::string& line) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << line;
  EXPECT_TRUE(document.isObject()) << line;
  return document.object();
}

// toString gives an empty string for a missing key or a value that is not a string, so either
// shows up as "" in a comparison.
std::string Text(const QJsonValue& value) { return value.toString().toStdString(); }

// A number exactly as printed, so that it can be read back as a 32-bit float.
std::string RawNumber(const std::string& line, const std::string& key) {
  // The quotes and the colon keep "Frequency" from matching "FrequencyText" or "MedianFrequency".
  // From "Frequency":440.02,"Stable" the result is 440.02. This suits numbers only, since a string
  // may itself hold a comma or a brace. A missing key gives empty text.
  const std::string marker = "\"" + key + "\":";
  const std::size_t begin = line.find(marker);
  if (begin == std::string::npos) return {};
  const std::size_t from = begin + marker.size();
  return line.substr(from, line.find_first_of(",}", from) - from);
}

float PrintedFloat(const std::string& line, const std::string& key) {
  // strtof rounds once, straight to 32 bits; going through QJson's double would round twice and
  // could change the last bit. Empty text reads as 0.
  return std::strtof(RawNumber(line, key).c_str(), nullptr);
}

// The line shows exactly what the analysis computes for `block`, to the last bit.
void ExpectLineMatchesAnalysis(const std::string& line, const SampleBlock& block) {
  // The expected values come from the same analysis run here on the same samples, so what is
  // tested is how the tool reads its input and prints the results, not whether the analysis itself
  // is right.
  const BlockAnalysis expected = AnalyseBlock(block);
  const QJsonObject object = ParseObject(line);
  EXPECT_EQ(object["LevelAll"].toInt(), expected.LevelAll);
  EXPECT_EQ(object["LevelCore"].toInt(), expected.LevelCore);
  EXPECT_EQ(object["Threshold"].toInt(), expected.Threshold);
  const QJsonArray crossings = object["Crossings"].toArray();
  // The counts must agree before the loop uses them as an index. A failure leaves only this
  // helper, so the caller still goes on to the next block.
  ASSERT_EQ(crossings.size(), expected.CrossingCount);
  for (int i = 0; i < expected.CrossingCount; ++i) {
    EXPECT_EQ(crossings[i].toInt(), expected.Crossings[static_cast<std::size_t>(i)])
        << "crossing " << i;
  }
  EXPECT_EQ(object["Periods"].toInt(), expected.Periods);
  EXPECT_EQ(object["FirstCrossing"].toInt(), expected.FirstCrossing);
  EXPECT_EQ(object["LastCrossing"].toInt(), expected.LastCrossing);
  // Floats are compared for equality, not nearness: the tool has to print enough digits to give
  // back the same 32-bit value.
  EXPECT_EQ(PrintedFloat(line, "Frequency"), expected.Frequency) << RawNumber(line, "Frequency");
  EXPECT_EQ(object["Stable"].toBool(), expected.Stable);
  EXPECT_EQ(object["Overload"].toBool(), expected.Overload);
  EXPECT_EQ(Text(object["FrequencyText"]), FrequencyText(expected.Frequency));
  // A note is given for a stable reading only. Otherwise its three keys are left out altogether,
  // not set to null or an empty text, so a reader of the JSON can test for their presence.
  if (expected.Stable) {
    const NoteReading note = NameNote(expected.Frequency);
    EXPECT_EQ(Text(object["NoteName"]), note.NoteName);
    EXPECT_EQ(object["Cents"].toInt(), note.Cents);
    EXPECT_EQ(Text(object["CentsText"]), note.CentsText);
  } else {
    EXPECT_FALSE(object.contains("NoteName") || object.contains("Cents") ||
                 object.contains("CentsText"));
  }
}

// A stable tone, noise, silence, an overloading tone and a low E: every kind of reading, and 37
// samples over.
std::vector<std::int16_t> MixedSignal() {
  // Every part but the last is exactly one block long, so each starts on a block boundary and the
  // 37 extra samples lie at the very end. The whole is 5 * 4096 + 37 = 20,517 samples.
  return Joined({Tone(440, 12000, kBlockLength), Noise(kBlockLength), kSilentBlock,
                 Tone(1000, 32000, kBlockLength), Tone(82.41, 20000, kBlockLength + 37)});
}

TEST(AnalyseOutput, JsonMatchesTheAnalysisBitForBitForEveryWayIn) {
  const std::vector<std::int16_t> samples = MixedSignal();
  // The division drops the remainder: 20,517 / 4096 gives 5, the number of JSON lines expected.
  const std::size_t blocks = samples.size() / kBlockLength;
  const std::string from_24_bit = "44100 Hz mono 24-bit converted to 44100 Hz mono 16-bit";
  struct Case {
    const char* name;
    int format;  // 0 for raw
    bool through_stdin;
    std::string conversion;  // expected on standard error, or empty for none
  };
  const Case cases[] = {
      {"16-bit WAV", kWav16, false, ""},
      {"16-bit AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, false, ""},
      {"16-bit FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false, ""},
      // With the length placeholder a program writing to a pipe leaves in the header.
      {"16-bit WAV through a pipe", kWav16, true, ""},
      // 16-bit values scaled up to 24 bits come back exactly through the float path.
      {"24-bit WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_24, false, from_24_bit},
      {"raw through a pipe", 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir.Path("input");
    std::vector<std::string> args = {"--json"};
    // Stays empty for the cases read from a named file; only those that go through the pipe hand
    // RunTool any data.
    std::optional<std::string> stdin_data;
    if (c.format == 0) {
      args.push_back("--raw");
      stdin_data = RawBytes(samples);
    } else {
      WriteSound(path, c.format, kSampleRate, 1, samples);
      if (c.through_stdin) {
        // The WAV is written to disk whole, then read back and changed: the four bytes after
        // "data" are the chunk's length, lowest byte first. The tool has to take the end of the
        // pipe as the end of the sound and not report it as truncated. The literal starts with a
        // zero byte, so its length must be given.
        stdin_data = ReadWhole(path);
        const std::size_t data = stdin_data->find("data");
        ASSERT_NE(data, std::string::npos);
        stdin_data->replace(data + 4, 4, std::string("\x00\xF0\xFF\x7F", 4));  // 0x7FFFF000 bytes
      }
    }
    args.push_back(c.through_stdin ? "-" : path);

    const ToolRun run = RunTool(args, stdin_data);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), blocks) << run.Out;
    for (std::size_t i = 0; i < blocks; ++i) {
      SCOPED_TRACE("block " + std::to_string(i));
      ExpectLineMatchesAnalysis(lines[i], BlockOf(samples, i));
      const QJsonObject object = ParseObject(lines[i]);
      EXPECT_EQ(object["Block"].toInt(), static_cast<int>(i));
      // A block's time is that of its first sample: block 4 starts at 16,384 / 44,100 = 0.371519
      // seconds. The margin leaves room for rounding in the printed number.
      EXPECT_NEAR(object["Time"].toDouble(), static_cast<double>(i) * 4096.0 / 44100.0, 1e-6);
      EXPECT_FALSE(object.contains("File")) << "one input names no file";
    }
    EXPECT_NE(run.Err.find("37 samples"), std::string::npos) << run.Err;
    if (c.conversion.empty()) {
      EXPECT_EQ(run.Err.find("converted"), std::string::npos) << "passed through: " << run.Err;
    } else {
      EXPECT_NE(run.Err.find(c.conversion), std::string::npos) << run.Err;
    }
  }
}

TEST(AnalyseOutput, TableHasOneAlignedRowPerWholeBlock) {
  ScratchDir dir;
  const std::string path = dir.Path("a440.wav");
  WriteSound(path, kWav16, kSampleRate, 1, Tone(440, 10000, 3 * kBlockLength + 100));

  const ToolRun run = RunTool({path});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 4u) << run.Out;
  EXPECT_EQ(Fields(lines[0]), (std::vector<std::string>{"block", "seconds", "frequency", "stable",
                                                        "note", "cents", "overload", "level"}));
  const char* const start_times[] = {"0.000", "0.093", "0.186"};  // block * 4096 / 44100
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(lines[static_cast<std::size_t>(i + 1)]);
    // Equal length with the header is what shows the padding, since Fields looks only at the words
    // in the row.
    EXPECT_EQ(lines[static_cast<std::size_t>(i + 1)].size(), lines[0].size())
        << "columns line up with the header";
    const std::vector<std::string> fields = Fields(lines[static_cast<std::size_t>(i + 1)]);
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[0], std::to_string(i));
    EXPECT_EQ(fields[1], start_times[i]);
    EXPECT_NEAR(std::stod(fields[2]), 440.0, 1.0);
    // The text from the decimal point on, such as ".0", is two characters long when there is one
    // decimal.
    EXPECT_EQ(fields[2].substr(fields[2].find('.')).size(), 2u) << "one decimal";
    EXPECT_EQ(fields[3], "yes");
    EXPECT_EQ(fields[4], "A");
    EXPECT_EQ(fields[5].back(), '%');
    // stoi stops at the percent sign. 441 Hz lies 1200 * log2(441 / 440), about 3.93 cents, above
    // A, so a frequency within one hertz of 440 reads as 4 at most.
    EXPECT_LE(std::abs(std::stoi(fields[5])), 4) << "within a hertz of 440";
    EXPECT_EQ(fields[6], "no");
    // 10000 / sqrt(2); the part period at the block's end moves it by up to about 0.1 %.
    EXPECT_NEAR(std::stoi(fields[7]), 7071, 12) << "RMS of a sine of amplitude 10000";
  }
  const std::vector<std::string> err = Lines(run.Err);
  ASSERT_EQ(err.size(), 1u) << run.Err;
  EXPECT_NE(err[0].find(path), std::string::npos);
  EXPECT_NE(err[0].find("100 samples"), std::string::npos);
}

TEST(AnalyseOutput, ForeignFormatIsMixedResampledAndSaysSo) {
  // 48 kHz stereo 24-bit, the tone on the left only: the mean of the channels halves it.
  ScratchDir dir;
  const std::string path = dir.Path("tone48k.flac");
  const std::vector<std::int16_t> left = Tone(440, 16384, 48000, 48000);
  std::vector<std::int16_t> stereo;
  // Stereo samples are interleaved, left then right. With the right at 0, the mean of the two
  // channels takes the amplitude from 16,384 to 8192.
  for (const std::int16_t sample : left) stereo.insert(stereo.end(), {sample, 0});
  WriteSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 2, stereo);

  const ToolRun run = RunTool({"--json", path});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Err.find("sonimet-analyse: " + path +
                         ": 48000 Hz stereo 24-bit converted to 44100 Hz mono 16-bit\n"),
            std::string::npos)
      << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  // 48,000 samples at 48 kHz become about 44,100, and ten blocks use 40,960 of them. A file
  // analysed without resampling would give 11 blocks and a wrong frequency.
  ASSERT_EQ(lines.size(), 10u) << "one second at 44,100 Hz holds 10 whole blocks";
  for (const std::string& line : lines) {
    const QJsonObject object = ParseObject(line);
    EXPECT_TRUE(object["Stable"].toBool()) << line;
    EXPECT_NEAR(PrintedFloat(line, "Frequency"), 440.0, 0.5) << line;
    EXPECT_EQ(Text(object["NoteName"]), "A");
    // 8192 / sqrt(2) is about 5793. The margin covers the resampling and the part period at a
    // block's end.
    EXPECT_NEAR(object["LevelAll"].toInt(), 8192 / std::sqrt(2.0), 30) << "amplitude 8192";
  }
}

// NaN and infinite samples in a float file are read as 0, where the steady tone is 0 anyway: the
// readings are those of the clean file, resampled or not, and one line says how many there were.
TEST(AnalyseOutput, NonFiniteSamplesAreReadAsZeroWithOneWarning) {
  struct Case {
    int rate;
    int encoding;
  };
  const Case cases[] = {
      {44100, SF_FORMAT_FLOAT},
      {48000, SF_FORMAT_FLOAT},
      {48000, SF_FORMAT_DOUBLE},
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + (c.encoding == SF_FORMAT_FLOAT ? " float" : " double"));
    // A period of 100 samples, so that every 50th sample is exactly 0.
    const std::vector<std::int16_t> tone = Tone(c.rate / 100.0, 12000, 3 * kBlockLength, c.rate);
    std::vector<float> clean;
    for (const std::int16_t sample : tone) clean.push_back(static_cast<float>(sample) / 32768.0f);
    std::vector<float> damaged = clean;
    for (const std::size_t at : {std::size_t{0}, std::size_t{2050}, std::size_t{6000}}) {
      // The comparison with the clean file holds only if the tone is 0 at the damaged places; 0,
      // 2050 and 6000 are all multiples of 50.
      ASSERT_EQ(damaged[at], 0.0f);
    }
    damaged[0] = nan;
    damaged[2050] = inf;
    damaged[6000] = -inf;

    ScratchDir dir;
    const int format = SF_FORMAT_WAV | c.encoding;
    testsound::WriteFloatSound(dir.Path("clean.wav"), format, c.rate, 1, clean);
    testsound::WriteFloatSound(dir.Path("damaged.wav"), format, c.rate, 1, damaged);
    // The two files differ in name, yet their output can be compared whole, because the JSON lines
    // of a single input do not name it. At 48 kHz this also shows that the bad samples are
    // replaced before the resampling: a NaN left in would spread to the output samples around it.
    const ToolRun expected = RunTool({"--json", dir.Path("clean.wav")});
    const ToolRun run = RunTool({"--json", dir.Path("damaged.wav")});
    ASSERT_EQ(expected.ExitCode, 0) << expected.Err;
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, expected.Out);
    const std::vector<std::string> stable = Lines(run.Out);
    // Without this check the loop below would pass on a run that printed nothing.
    ASSERT_FALSE(stable.empty());
    for (const std::string& line : stable)
      EXPECT_TRUE(ParseObject(line)["Stable"].toBool()) << line;
    const std::string warning = "sonimet-analyse: " + dir.Path("damaged.wav") +
                                ": 3 samples were not a finite number (NaN or infinite) and read "
                                "as 0\n";
    EXPECT_NE(run.Err.find(warning), std::string::npos) << run.Err;
    // The clean file may have lines of its own, on the conversion or the samples left over, so the
    // count is taken against that run: three bad samples add a single line.
    EXPECT_EQ(Lines(run.Err).size(), Lines(expected.Err).size() + 1) << run.Err;
  }
}

// Silence is a valid reading, so each run still reports both blocks. What has no value is shown as
// 0.0 or a dash in the table, as "no median" in the summary, and by leaving the keys out of the
// JSON.
TEST(AnalyseOutput, SilenceReadsZeroAndUnstable) {
  ScratchDir dir;
  const std::string path = dir.Path("silence.wav");
  WriteSound(path, kWav16, kSampleRate, 1, Joined({kSilentBlock, kSilentBlock}));

  const ToolRun table = RunTool({path});
  EXPECT_EQ(table.ExitCode, 0) << table.Err;
  const std::vector<std::string> lines = Lines(table.Out);
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(Fields(lines[static_cast<std::size_t>(i)]),
              (std::vector<std::string>{std::to_string(i - 1), i == 1 ? "0.000" : "0.093", "0.0",
                                        "no", "-", "-", "no", "0"}));
  }
  EXPECT_EQ(table.Err, "") << "two whole blocks leave nothing over";

  const ToolRun summary = RunTool({"--summary", path});
  EXPECT_EQ(summary.Out, path + ": 2 blocks, 0 stable, no median\n");

  const ToolRun json_summary = RunTool({"--summary", "--json", path});
  // The whole output is parsed as one object, so this also fails if lines for the single blocks
  // are printed beside the summary.
  const QJsonObject object = ParseObject(json_summary.Out);
  EXPECT_EQ(object["Blocks"].toInt(), 2);
  EXPECT_EQ(object["StableBlocks"].toInt(), 0);
  EXPECT_FALSE(object.contains("MedianFrequency"));
  EXPECT_FALSE(object.contains("NoteName"));
}

TEST(AnalyseOutput, SummaryGivesTheLowerMiddleStableFrequency) {
  ScratchDir dir;
  const std::string path = dir.Path("four-notes.wav");
  // The order is mixed on purpose: in file order the second of the four is 440, so a median taken
  // without sorting would be seen. The mean of the middle two, 385, would be a frequency that no
  // block read.
  const double tones[] = {220, 440, 330, 880};
  std::vector<std::vector<std::int16_t>> parts;
  for (const double hz : tones) parts.push_back(Tone(hz, 10000, kBlockLength));
  parts.push_back(kSilentBlock);
  const std::vector<std::int16_t> samples = Joined(parts);
  WriteSound(path, kWav16, kSampleRate, 1, samples);
  // Sorted, the stable readings are 220, 330, 440, 880: the lower middle is the 330 Hz block's.
  const float median = AnalyseBlock(BlockOf(samples, 2)).Frequency;
  const NoteReading note = NameNote(median);
  ASSERT_EQ(note.NoteName, "E") << "330 Hz lies nearest E";

  const ToolRun text = RunTool({"--summary", path});
  EXPECT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_EQ(text.Out, path + ": 5 blocks, 4 stable, median " + FrequencyText(median) + " Hz, E " +
                          note.CentsText + "\n");

  const ToolRun json = RunTool({"--json", "--summary", path});
  const std::vector<std::string> lines = Lines(json.Out);
  // With --summary the JSON is one line for each input instead of one for each block, and it names
  // its file even when there is only one input.
  ASSERT_EQ(lines.size(), 1u) << json.Out;
  const QJsonObject object = ParseObject(lines[0]);
  EXPECT_EQ(Text(object["File"]), path);
  EXPECT_EQ(object["Blocks"].toInt(), 5);
  EXPECT_EQ(object["StableBlocks"].toInt(), 4);
  EXPECT_EQ(PrintedFloat(lines[0], "MedianFrequency"), median);
  EXPECT_EQ(Text(object["MedianFrequencyText"]), FrequencyText(median));
  EXPECT_EQ(Text(object["NoteName"]), "E");
  EXPECT_EQ(object["Cents"].toInt(), note.Cents);
  EXPECT_EQ(Text(object["CentsText"]), note.CentsText);
}

TEST(AnalyseOutput, SeveralInputsAreNamedAndAMissingOneDoesNotStopTheOthers) {
  ScratchDir dir;
  const std::string tone = dir.Path("tone.wav"), missing = dir.Path("missing.wav");
  // A name JSON must escape: a quote, a backslash, a newline and a byte that is not UTF-8.
  const std::string odd = dir.Path("we\"ird\\na\nme\xFF.wav");
  WriteSound(tone, kWav16, kSampleRate, 1, Tone(440, 10000, 2 * kBlockLength));
  WriteSound(odd, kWav16, kSampleRate, 1, kSilentBlock);

  const ToolRun table = RunTool({tone, missing, odd});
  EXPECT_EQ(table.ExitCode, 1);
  EXPECT_EQ(table.Err, "sonimet-analyse: " + missing + ": No such file or directory\n");
  const std::vector<std::string> lines = Lines(table.Out);
  // The tone gives its name, a header and two rows; then come a blank line and the odd file's
  // name, header and single row, eight in all. The missing file leaves no trace on standard
  // output.
  ASSERT_EQ(lines.size(), 8u) << table.Out;
  EXPECT_EQ(lines[0], tone + ":");
  EXPECT_EQ(Fields(lines[2])[0], "0");
  EXPECT_EQ(Fields(lines[3])[0], "1");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], dir.Path("we\"ird\\na?me\xFF.wav:"))
      << "no control character reaches the terminal";
  EXPECT_EQ(Fields(lines[7])[2], "0.0");

  const ToolRun json = RunTool({"--json", tone, missing, odd});
  EXPECT_EQ(json.ExitCode, 1);
  const std::vector<std::string> json_lines = Lines(json.Out);
  // Two blocks of the tone and one of the odd file. A newline left unescaped in the odd name would
  // split its line and raise the count.
  ASSERT_EQ(json_lines.size(), 3u) << json.Out;
  // The byte 0xFF cannot occur in UTF-8, so the JSON carries the replacement character U+FFFD in
  // its place. The newline does come back, as JSON can escape it, whereas the table shows a
  // question mark.
  const QString odd_read_back =
      QString::fromStdString(dir.Path("we\"ird\\na\nme")) + QChar(0xFFFD) + QStringLiteral(".wav");
  EXPECT_EQ(Text(ParseObject(json_lines[0])["File"]), tone);
  EXPECT_EQ(Text(ParseObject(json_lines[1])["File"]), tone);
  EXPECT_EQ(ParseObject(json_lines[2])["File"].toString(), odd_read_back);
}

}  // namespace
