// sonimet-analyse --assist: the readings are the assisted ones, each block says whether its
// reading came from a further step, and the summary counts such blocks.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

#include "assisted_analysis.h"
#include "frequency_text.h"
#include "note_naming.h"
#include "run_tool.h"
#include "sound_files.h"

using testsound::BlockOf;
using testsound::Joined;
using testsound::kWav16;
using testsound::Noise;
using testsound::Tone;
using testsound::WriteSound;

namespace {

// 110 Hz under a 2nd harmonic almost three times as strong: the exact method finds its periods
// uneven, the assisted reading names the A.
std::vector<std::int16_t> HarmonicRich(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = 2 * std::numbers::pi * 110.0 * static_cast<double>(i) / kSampleRate;
    samples[i] = static_cast<std::int16_t>(std::lround(
        3000 * std::sin(t) + 8000 * std::sin(2 * t + 1.0) + 4000 * std::sin(3 * t + 2.0)));
  }
  return samples;
}

// Harmonic-rich (assisted), a pure tone (exact), noise and silence (no reading).
std::vector<std::int16_t> MixedSignal() {
  return Joined({HarmonicRich(kBlockLength), Tone(440, 12000, kBlockLength), Noise(kBlockLength),
                 std::vector<std::int16_t>(kBlockLength, 0)});
}
constexpr bool kAssistedBlock[] = {true, false, false, false};
constexpr bool kStableBlock[] = {true, true, false, false};

QJsonObject ParseObject(const std::string& line) {
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line));
  EXPECT_TRUE(document.isObject()) << line;
  return document.object();
}

class AssistOutput : public ::testing::Test {
 protected:
  AssistOutput() : samples(MixedSignal()), path(scratch.Path("mixed.wav")) {
    WriteSound(path, kWav16, kSampleRate, 1, samples);
  }
  ScratchDir scratch;
  std::vector<std::int16_t> samples;
  std::string path;
};

TEST_F(AssistOutput, JsonHasTheAssistedReadingsAndSaysWhichAreAssisted) {
  const ToolRun run = RunTool({"--json", "--assist", path});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), std::size(kAssistedBlock));
  for (std::size_t b = 0; b < lines.size(); ++b) {
    SCOPED_TRACE(b);
    const AssistedAnalysis expected = AnalyseBlockAssisted(BlockOf(samples, b));
    const QJsonObject object = ParseObject(lines[b]);
    ASSERT_TRUE(object.contains("Assisted"));
    EXPECT_EQ(object["Assisted"].toBool(), kAssistedBlock[b]);
    EXPECT_EQ(object["Stable"].toBool(), kStableBlock[b]);
    EXPECT_EQ(object["FrequencyText"].toString().toStdString(),
              FrequencyText(expected.Analysis.Frequency));
    // The exact analysis's own fields stay as they were.
    EXPECT_EQ(object["Periods"].toInt(), expected.Analysis.Periods);
    if (kStableBlock[b]) {
      const NoteReading note = NameNote(expected.Analysis.Frequency);
      EXPECT_EQ(object["NoteName"].toString().toStdString(), note.NoteName);
      EXPECT_EQ(object["CentsText"].toString().toStdString(), note.CentsText);
    } else {
      EXPECT_FALSE(object.contains("NoteName"));
    }
  }
  EXPECT_EQ(ParseObject(lines[0])["NoteName"].toString(), "A");

  // Without --assist the harmonic-rich block stays unsteady and no block says "Assisted".
  const ToolRun exact = RunTool({"--json", path});
  const std::vector<std::string> exact_lines = Lines(exact.Out);
  ASSERT_EQ(exact_lines.size(), lines.size());
  EXPECT_FALSE(ParseObject(exact_lines[0])["Stable"].toBool());
  for (const std::string& line : exact_lines) EXPECT_FALSE(ParseObject(line).contains("Assisted"));
}

TEST_F(AssistOutput, TableMarksAssistedRowsInAColumnOfTheirOwn) {
  const ToolRun run = RunTool({"--assist", path});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 1 + std::size(kAssistedBlock));
  const std::vector<std::string> header = Fields(lines[0]);
  ASSERT_EQ(header.size(), 9u);
  EXPECT_EQ(header.back(), "assisted");
  for (std::size_t b = 0; b < std::size(kAssistedBlock); ++b) {
    SCOPED_TRACE(b);
    const std::string& row = lines[b + 1];
    EXPECT_EQ(row.size(), lines[0].size()) << "rows align with the header";
    const std::vector<std::string> fields = Fields(row);
    ASSERT_EQ(fields.size(), 9u);
    EXPECT_EQ(fields[3], kStableBlock[b] ? "yes" : "no");
    EXPECT_EQ(fields.back(), kAssistedBlock[b] ? "yes" : "no");
  }
  EXPECT_EQ(Fields(lines[1])[4], "A");

  // Without --assist the table is the plain one: eight columns, the A unread.
  const std::vector<std::string> plain = Lines(RunTool({path}).Out);
  ASSERT_EQ(plain.size(), lines.size());
  EXPECT_EQ(Fields(plain[0]).size(), 8u);
  EXPECT_EQ(Fields(plain[1])[4], "-");
  // Rows the further steps did not read are the plain rows with the column added.
  for (std::size_t b = 0; b < std::size(kAssistedBlock); ++b) {
    if (!kAssistedBlock[b]) {
      EXPECT_EQ(lines[b + 1].substr(0, plain[b + 1].size()), plain[b + 1]);
    }
  }
}

TEST_F(AssistOutput, SummaryCountsTheAssistedBlocks) {
  const ToolRun text = RunTool({"--summary", "--assist", path});
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_NE(text.Out.find(": 4 blocks, 2 stable (1 assisted), median "), std::string::npos)
      << text.Out;

  const ToolRun json = RunTool({"--summary", "--json", "--assist", path});
  const QJsonObject summary = ParseObject(Lines(json.Out).at(0));
  EXPECT_EQ(summary["StableBlocks"].toInt(), 2);
  EXPECT_EQ(summary["AssistedBlocks"].toInt(), 1);

  // Without --assist there is nothing to count.
  const ToolRun plain = RunTool({"--summary", "--json", path});
  const QJsonObject plain_summary = ParseObject(Lines(plain.Out).at(0));
  EXPECT_EQ(plain_summary["StableBlocks"].toInt(), 1);
  EXPECT_FALSE(plain_summary.contains("AssistedBlocks"));
  EXPECT_EQ(RunTool({"--summary", path}).Out.find("assisted"), std::string::npos);
}

}  // namespace
