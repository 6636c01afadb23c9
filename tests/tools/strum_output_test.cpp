// sonimet-analyse --strum: one object (or row) a strum with every string's cents, none for a
// recording without a strum, and a wrong instrument or combination refused with status 2.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <fstream>

#include "run_tool.h"
#include "sound_files.h"
#include "strum_signals.h"

namespace {

QJsonObject ParseObject(const std::string& line) {
  // Text that does not parse gives an empty object, so a bad line shows up as failed comparisons
  // in the test and not as a crash.
  return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

// Two strums of a guitar, the second 1.6 s after the first, with D3 muted in the second.
std::vector<std::int16_t> TwoStrums() {
  std::vector<double> sound(static_cast<std::size_t>(3.4 * 44100), 0.0);
  const double first[] = {-8, 4, 0, 12, -5, 3};
  const double second[] = {-2, 1, NAN, 6, -5, 0};
  for (int strum = 0; strum < 2; ++strum) {
    for (std::size_t s = 0; s < 6; ++s) {
      const double cents = strum == 0 ? first[s] : second[s];
      // NAN stands for a muted string: no pluck is added for it, and the sound holds only the
      // other five.
      if (std::isnan(cents)) continue;
      PluckedString string;
      string.Frequency = DetunedHz(kGuitarTargets[s], cents);
      string.Amplitude = 0.08;
      // Neighbouring strings start 12 ms apart, so the first strum runs from 0.5 s to 0.56 s and
      // the second from 2.1 s to 2.16 s.
      string.Start = 0.5 + 1.6 * strum + 0.012 * static_cast<double>(s);
      string.Decay = strum == 0 ? 0.5 : 2.0;  // the first dies away before the second
      // Seeds run 0 to 5 in the first strum and 10 to 15 in the second, so no two plucks share
      // one.
      string.Seed = static_cast<unsigned>(10 * strum) + static_cast<unsigned>(s);
      AddPluck(sound, string);
    }
  }
  return ToSamples(sound, 1e-4);
}

TEST(StrumOutput, JsonObjectAStrum) {
  ScratchDir dir;
  const std::string wav = dir.Path("strums.wav");
  testsound::WriteSound(wav, testsound::kWav16, 44100, 1, TwoStrums());
  const ToolRun run = RunTool({"--strum", "--instrument", "guitar", "--json", wav});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const auto lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 2u) << run.Out;
  // These are the detunings TwoStrums puts in, and the times below are its start times, 0.5 and
  // 0.5 + 1.6; a change there has to be made here too.
  const double expected[2][6] = {{-8, 4, 0, 12, -5, 3}, {-2, 1, NAN, 6, -5, 0}};
  const double times[] = {0.5, 2.1};
  for (std::size_t strum = 0; strum < 2; ++strum) {
    SCOPED_TRACE(lines[strum]);
    const QJsonObject object = ParseObject(lines[strum]);
    // QJsonObject lists its keys sorted, whatever their order in the text, so this proves that
    // there are exactly these two but says nothing of their order in the output.
    EXPECT_EQ(object.keys(), QStringList({"Strings", "Time"}));
    EXPECT_NEAR(object["Time"].toDouble(), times[strum], 0.05);
    const QJsonArray strings = object["Strings"].toArray();
    ASSERT_EQ(strings.size(), 6);
    for (int s = 0; s < 6; ++s) {
      const QJsonObject string = strings[s].toObject();
      EXPECT_EQ(string["String"].toString().toStdString(), kGuitarNames[s]);
      const double cents = expected[strum][s];
      // NAN is unequal even to itself, so the muted string needs a branch of its own.
      if (std::isnan(cents)) {
        // A missing key reads as undefined, which isNull does not accept: the output has to say
        // null outright.
        EXPECT_TRUE(string["Cents"].isNull());
        EXPECT_EQ(string["Confidence"].toDouble(), 0);
      } else {
        EXPECT_NEAR(string["Cents"].toDouble(), cents, 2.0);
        EXPECT_GT(string["Confidence"].toDouble(), 0.4);
      }
    }
  }
  // The same strums in the table: a column a string, "-" for the muted one.
  const ToolRun table = RunTool({"--strum", "--instrument=guitar", wav});
  ASSERT_EQ(table.ExitCode, 0) << table.Err;
  const auto rows = Lines(table.Out);
  // One header row and a row for each of the two strums.
  ASSERT_EQ(rows.size(), 3u) << table.Out;
  EXPECT_EQ(Fields(rows[0]), (std::vector<std::string>{"time", "E2", "A2", "D3", "G3", "B3", "E4"}));
  const auto second = Fields(rows[2]);
  ASSERT_EQ(second.size(), 7u);
  // Field 0 is the time, so field 3 belongs to D3, muted in the second strum, and field 4 to G3,
  // detuned by 6 cents.
  EXPECT_EQ(second[3], "-");
  EXPECT_NEAR(std::stod(second[4]), 6, 2.0);
}

// A strum left to ring is one row however its partials beat as it dies away (each of these beats
// enough to raise its brightness 6 dB within a tenth of a second), and one struck into its
// ringing strings 0.8 s on is a row of its own.
TEST(StrumOutput, ARowARingingStrumAndOneForAStrumStruckIntoIt) {
  const std::vector<double> cents = {-6, 4, 9, -3, 2, -11};
  const struct {
    std::vector<double> starts;
    double seconds;
    unsigned seed;
  } cases[] = {{{0.3}, 4.3, 1}, {{0.3}, 6.3, 3}, {{0.3, 1.1}, 3.5, 2}};
  ScratchDir dir;
  for (const auto& c : cases) {
    std::vector<double> sound(static_cast<std::size_t>(c.seconds * 44100), 0.0);
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      AddGuitarStrum(sound, cents, c.starts[i], c.seed + 100 * static_cast<unsigned>(i));
    }
    const std::string wav = dir.Path("strums.wav");
    testsound::WriteSound(wav, testsound::kWav16, 44100, 1, ToSamples(sound, 1e-4, c.seed));
    const ToolRun run = RunTool({"--strum", "--instrument", "guitar", "--json", wav});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), c.starts.size()) << "seed " << c.seed << ":\n" << run.Out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NEAR(ParseObject(lines[i])["Time"].toDouble(), c.starts[i] + 0.02, 0.04) << lines[i];
    }
  }
}

TEST(StrumOutput, NoStrumNoObject) {
  ScratchDir dir;
  const std::string silence = dir.Path("silence.wav");
  const std::string noise = dir.Path("noise.wav");
  testsound::WriteSound(silence, testsound::kWav16, 44100, 1, std::vector<std::int16_t>(88200, 0));
  testsound::WriteSound(noise, testsound::kWav16, 44100, 1,
                        ToSamples(std::vector<double>(88200, 0.0), 0.05));
  for (const std::string& file : {silence, noise}) {
    const ToolRun run = RunTool({"--strum", "--instrument", "guitar", "--json", file});
    // Finding no strum is a normal result and not an error, so the status stays 0 for two seconds
    // of silence as for noise.
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "") << file;
  }
}

TEST(StrumOutput, WrongInstrumentOrCombinationExitsTwo) {
  ScratchDir dir;
  const std::string wav = dir.Path("strums.wav");
  // The recording itself is a valid WAV file, a tenth of a second of silence, so that the refusals
  // below come from the options.
  testsound::WriteSound(wav, testsound::kWav16, 44100, 1, std::vector<std::int16_t>(4410, 0));
  const std::string bad = dir.Path("bad.txt");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the tool opens it.
  std::ofstream(bad) << "E2\nnot a string\n";
  // In order: an unknown name, a file with a bad line, a file that does not exist, no instrument
  // at all, two options that do not go with --strum, and one path left to serve as both instrument
  // and recording.
  const std::vector<std::vector<std::string>> cases = {
      {"--strum", "--instrument", "lute", wav},
      {"--strum", "--instrument", bad, wav},
      {"--strum", "--instrument", dir.Path("missing.txt"), wav},
      {"--strum", wav},
      {"--strum", "--instrument", "guitar", "--notes", wav},
      {"--strum", "--instrument", "guitar", "--summary", wav},
      {"--strum", "--instrument", wav},
  };
  for (const auto& args : cases) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.ExitCode, 2) << args[2];
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
  }
  // The message for an unknown name has to mention a known one, and the message for a bad file has
  // to give the line at fault, here the second.
  EXPECT_NE(RunTool({"--strum", "--instrument", "lute", wav}).Err.find("guitar"), std::string::npos);
  EXPECT_NE(RunTool({"--strum", "--instrument", bad, wav}).Err.find(":2:"), std::string::npos);
}

}  // namespace
