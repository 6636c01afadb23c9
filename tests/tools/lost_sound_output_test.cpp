// Sound a live recording lost, as each form of output tells it: the next JSON object carries
// "Dropped" and a Time that counts the loss, the next table row comes after a "lost" line, and the
// summary ends with the whole loss. With no loss nothing changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "analyse_options.h"
#include "block_output.h"
#include "signals.h"

namespace {

// Two blocks with `lost` samples lost between them, in the form the options ask for.
std::string TwoBlocksWithAGap(const AnalyseOptions& options, std::int64_t lost) {
  BlockOutput output(options, BlockOutput::LinesFor(options), std::nullopt);
  std::string out;
  const SampleBlock block = testsig::Sine(440, 8000);
  output.Add(block, out);
  output.Lose(lost);
  output.Add(block, out);
  if (options.Summary) output.AppendSummary(out, "live input");
  return out;
}

TEST(LostSoundOutput, EachFormSaysWhatWasLostAndTimeCountsIt) {
  AnalyseOptions json;
  json.Format = OutputFormat::kJson;
  AnalyseOptions table;
  AnalyseOptions summary;
  summary.Summary = true;
  AnalyseOptions json_summary = summary;
  json_summary.Format = OutputFormat::kJson;
  // 1.7 s and a bit: 74970 samples are 18.3 blocks, counted as 19.
  constexpr std::int64_t kLost = 74970;
  char time[32];
  std::snprintf(time, sizeof time, "%.6f", (4096.0 + kLost) / 44100);

  const std::string json_out = TwoBlocksWithAGap(json, kLost);
  EXPECT_NE(json_out.find("{\"Block\":0,\"Time\":0.000000,\"LevelAll\""), std::string::npos);
  EXPECT_NE(json_out.find("{\"Block\":1,\"Time\":" + std::string(time) + ",\"Dropped\":19,"),
            std::string::npos)
      << json_out;

  const std::string table_out = TwoBlocksWithAGap(table, kLost);
  const std::size_t lost_line = table_out.find("\nlost 1.7 s\n");
  ASSERT_NE(lost_line, std::string::npos) << table_out;
  EXPECT_EQ(table_out.find("lost"), lost_line + 1) << "told once";
  std::snprintf(time, sizeof time, "%9.3f", (4096.0 + kLost) / 44100);
  EXPECT_EQ(table_out.substr(lost_line + 12, 17), "      1 " + std::string(time)) << table_out;

  const std::string summary_out = TwoBlocksWithAGap(summary, kLost);
  EXPECT_EQ(summary_out.substr(summary_out.size() - 13), ", lost 1.7 s\n") << summary_out;
  EXPECT_NE(TwoBlocksWithAGap(json_summary, kLost).find(",\"LostSeconds\":1.700,"),
            std::string::npos);

  // No loss: every form as it always was.
  for (const AnalyseOptions* options : {&json, &table, &summary, &json_summary}) {
    const std::string out = TwoBlocksWithAGap(*options, 0);
    EXPECT_EQ(out.find("ost"), std::string::npos) << out;
    EXPECT_EQ(out.find("Dropped"), std::string::npos) << out;
  }
}

}  // namespace
