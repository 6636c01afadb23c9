// sonimet-analyse --changes on a recorded sequence: a line only for a block that tells something
// new (another note, no note for a while, cents moved by 2), each the line the block has without
// --changes.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <vector>

#include "run_tool.h"
#include "sample_block.h"
#include "sound_files.h"

using testsound::Joined;
using testsound::RawBytes;
using testsound::Tone;
using testsound::WriteBytes;

namespace {

QJsonObject ParseObject(const std::string& line) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

std::vector<std::int16_t> Blocks(double hz, std::size_t blocks) {
  return Tone(hz, 8000, blocks * kBlockLength);
}
double Cents(double hz, double cents) { return hz * std::exp2(cents / 1200); }

TEST(ChangesOutput, ALineOnlyWhenTheReadingTellsSomethingNew) {
  ScratchDir dir;
  const std::string path = dir.Path("sequence.raw");
  // Whole blocks each: A4 at +12 c (its blocks read 11 or 12), a blip of one silent block, the
  // same again, a second of silence, A4 at -20 c, B4 in tune.
  WriteBytes(path, RawBytes(Joined({Blocks(Cents(440, 12), 22), Blocks(0, 1),
                                    Blocks(Cents(440, 12), 10), Blocks(0, 11),
                                    Blocks(Cents(440, -20), 11), Blocks(Cents(493.88, 0), 11)})));
  const ToolRun all = RunTool({"--raw", "--json", path});
  ASSERT_EQ(all.ExitCode, 0) << all.Err;
  const ToolRun changes = RunTool({"--raw", "--json", "--changes", path});
  ASSERT_EQ(changes.ExitCode, 0) << changes.Err;

  const std::vector<std::string> every = Lines(all.Out);
  const std::vector<std::string> told = Lines(changes.Out);
  ASSERT_EQ(every.size(), 66u);
  struct Expected {
    bool stable;
    const char* note;
    int least_cents, most_cents;
  };
  const Expected kExpected[] = {
      {true, "A", 11, 12}, {false, "", 0, 0}, {true, "A", -21, -19}, {true, "B", -1, 1}};
  ASSERT_EQ(told.size(), std::size(kExpected)) << changes.Out;
  for (std::size_t i = 0; i < told.size(); ++i) {
    SCOPED_TRACE(told[i]);
    EXPECT_NE(std::find(every.begin(), every.end(), told[i]), every.end())
        << "not a line of the whole output";
    const QJsonObject object = ParseObject(told[i]);
    EXPECT_EQ(object["Stable"].toBool(), kExpected[i].stable);
    if (!kExpected[i].stable) continue;
    EXPECT_EQ(object["NoteName"].toString().toStdString(), kExpected[i].note);
    EXPECT_GE(object["Cents"].toInt(), kExpected[i].least_cents);
    EXPECT_LE(object["Cents"].toInt(), kExpected[i].most_cents);
  }
}

TEST(ChangesOutput, GoesWithBlockReadingsOnly) {
  for (const char* other : {"--notes", "--plot=out.svg"}) {
    const ToolRun run = RunTool({"--changes", other, "in.wav"});
    EXPECT_EQ(run.ExitCode, 2) << other;
    EXPECT_NE(run.Err.find("--changes"), std::string::npos) << run.Err;
  }
}

}  // namespace
