// sonimet-analyse --instrument: the string and its cents in JSON, the table, the summary and the
// live line; a held string however far off, with the way to it; the built-in list; the output
// without the option as it always was; and every bad name, file or string refused with status 2.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <regex>

#include "instruments.h"
#include "run_tool.h"
#include "sound_files.h"
#include "terminal_readout.h"

using testsound::Joined;
using testsound::RawBytes;
using testsound::Tone;
using testsound::WriteBytes;

namespace {

// Text that is not a JSON object gives an empty object, so lookups in it yield empty values and
// the comparisons fail instead of crashing.
QJsonObject ParseObject(const std::string& line) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

// Equal temperament from A4, MIDI note 69, at 440 Hz: note 57 is an octave lower and gives 220.
// The 12.0 keeps the division from being done in integers.
double EqualHz(int midi) { return 440.0 * std::exp2((midi - 69) / 12.0); }
// 1200 cents make an octave, so Detuned(40, -12) is E2 at 82.41 Hz lowered to about 81.84.
double Detuned(int midi, double cents) { return EqualHz(midi) * std::exp2(cents / 1200); }

TEST(InstrumentOutput, JsonNamesTheNearestStringWithItsCents) {
  // A held string is measured even when another is nearer: string 2 of the guitar is A2, so a true
  // E2 reads -500 cents against it. Numbers count from 1 in the instrument's order. With the
  // reference at 442, A3 is 221 Hz and reads 0.
  const struct {
    const char* what;
    std::vector<std::string> options;
    double hz;
    const char* string;
    double cents;
    // In these cases the guide is expected from 90 cents off and absent at 23 or less. It speaks
    // in whole semitones: 90 cents become 1 and 150 become 2.
    const char* guide;  // nullptr: none
  } kCases[] = {
      {"low E a little flat", {"--instrument", "guitar"}, Detuned(40, -12), "E2", -12, nullptr},
      {"G3 sharp", {"--instrument=guitar"}, Detuned(55, 23), "G3", 23, nullptr},
      {"a violin's E", {"--instrument", "violin"}, Detuned(76, 4), "E5", 4, nullptr},
      {"A at 442", {"--instrument", "cello", "--reference", "442"}, 221.0, "A3", 0, nullptr},
      {"held low E, a semitone and a half under", {"--instrument", "guitar", "--string", "e2"},
       Detuned(40, -150), "E2", -150, "E2: 2 semitones flat, tune up"},
      {"held by number", {"--instrument", "guitar", "--string=2"}, Detuned(40, 0), "A2", -500,
       "A2: 5 semitones flat, tune up"},
      {"far above every string", {"--instrument", "bass"}, Detuned(43, 90), "G2", 90,
       "G2: 1 semitone sharp, tune down"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--json", "--raw", "-"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = RunTool(args, RawBytes(Tone(c.hz, 12000, 2 * kBlockLength)));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
      const QJsonObject object = ParseObject(line);
      // Asserted first because an unstable block carries no string fields to compare.
      ASSERT_TRUE(object["Stable"].toBool()) << line;
      EXPECT_EQ(object["String"].toString().toStdString(), c.string) << line;
      EXPECT_NEAR(object["StringCents"].toDouble(), c.cents, 1.0) << line;
      // The key itself must be missing when no guide is due, not present with an empty text.
      EXPECT_EQ(object.contains("StringGuide"), c.guide != nullptr) << line;
      if (c.guide) {
        EXPECT_EQ(object["StringGuide"].toString().toStdString(), c.guide) << line;
      }
      // One decimal, as a number, after the note's fields.
      EXPECT_TRUE(std::regex_search(line, std::regex("\"StringCents\":-?[0-9]+\\.[0-9][,}]")))
          << line;
      // The closing quote in the second search keeps it from matching StringCents or StringGuide.
      EXPECT_LT(line.find("\"CentsText\""), line.find("\"String\"")) << line;
    }
  }
}

// The option adds its fields and changes nothing else, byte for byte; unstable blocks get none.
TEST(InstrumentOutput, WithoutTheStringFieldsTheOutputIsThePlainOne) {
  // Four blocks: a true E2, silence, a B3 that is 1% sharp (1200 * log2(1.01) = 17.2 cents), and
  // 1000 Hz, about 1921 cents above E4.
  const std::string input =
      RawBytes(Joined({Tone(EqualHz(40), 12000, kBlockLength), std::vector<std::int16_t>(kBlockLength),
                       Tone(EqualHz(59) * 1.01, 9000, kBlockLength),
                       Tone(1000, 32000, kBlockLength)}));
  const ToolRun plain = RunTool({"--json", "--raw", "-"}, input);
  const ToolRun strings = RunTool({"--json", "--raw", "-", "--instrument", "guitar"}, input);
  ASSERT_EQ(plain.ExitCode, 0);
  ASSERT_EQ(strings.ExitCode, 0);
  EXPECT_EQ(plain.Out.find("String"), std::string::npos);
  // Each added field is matched with the comma before it, so taking them out leaves the line as if
  // they had never been written. The guide's group is optional, as only readings far from the
  // string have one.
  const std::string stripped = std::regex_replace(
      strings.Out,
      std::regex(",\"String\":\"[^\"]*\",\"StringCents\":[-0-9.]+(,\"StringGuide\":\"[^\"]*\")?"),
      "");
  // Without this, a run that never wrote the fields would pass the comparison that follows.
  EXPECT_NE(stripped, strings.Out);
  EXPECT_EQ(stripped, plain.Out);
  EXPECT_EQ(Lines(strings.Out)[1].find("String"), std::string::npos) << "silence: no string";

  const ToolRun plain_table = RunTool({"--raw", "-"}, input);
  const ToolRun string_table = RunTool({"--raw", "-", "--instrument", "guitar"}, input);
  const std::vector<std::string> plain_rows = Lines(plain_table.Out);
  const std::vector<std::string> rows = Lines(string_table.Out);
  ASSERT_EQ(rows.size(), plain_rows.size());
  // The column, right-aligned after the plain row: its header, then string and cents, a dash for
  // the silent block.
  const struct {
    const char* string;
    double cents;
  } kColumn[] = {{"string", 0}, {"E2", 0}, {"-", 0}, {"B3", 17.2}, {"E4", 1921.4}};  // 1000 Hz: far above the top string
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The plain row must be an untouched prefix; only then is the rest of the row the added
    // column.
    ASSERT_EQ(rows[i].substr(0, plain_rows[i].size()), plain_rows[i]);
    const std::string column = rows[i].substr(plain_rows[i].size());
    ASSERT_EQ(column.size(), 15u) << column;
    const std::vector<std::string> fields = Fields(column);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields[0], kColumn[i].string) << column;
    // Rows 0 and 2, the header and the silent block, have no cents to check. The others hold
    // exactly two fields, so the table gives a number and no guide even for the tone far above E4.
    if (i == 1 || i >= 3) {
      ASSERT_EQ(fields.size(), 2u) << column;
      EXPECT_NEAR(std::stod(fields[1]), kColumn[i].cents, 0.5) << column;
    }
  }
}

TEST(InstrumentOutput, SummaryNamesTheMediansString) {
  const ToolRun run = RunTool({"--raw", "-", "--summary", "--instrument", "bass-5"},
                              RawBytes(Tone(Detuned(28, 8), 12000, 3 * kBlockLength)));
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  // The sign is required, and the newline before the end anchor makes the string the last thing on
  // the summary line.
  EXPECT_TRUE(std::regex_search(run.Out, std::regex(", string E1 \\+[0-9]+\\.[0-9]\n$")))
      << run.Out;
  const ToolRun json = RunTool({"--raw", "-", "--summary", "--json", "--instrument", "bass-5"},
                               RawBytes(Tone(Detuned(28, 8), 12000, 3 * kBlockLength)));
  EXPECT_EQ(ParseObject(json.Out)["String"].toString().toStdString(), "E1") << json.Out;
}

TEST(InstrumentOutput, ListsTheBuiltInsOneALine) {
  const ToolRun run = RunTool({"--list-instruments"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  // The count follows the built-in table, but the lines below pin the first, sixth and last
  // places, so an instrument added before the sixth or after the last means changing them.
  ASSERT_EQ(lines.size(), BuiltInInstruments().size());
  EXPECT_EQ(lines.front(), "guitar                E2 A2 D3 G3 B3 E4");
  EXPECT_EQ(lines[5], "guitar-half-step-down D#2 G#2 C#3 F#3 A#3 D#4");
  // Strings are listed in the instrument's own order, not by pitch: here G4 comes before D3.
  EXPECT_EQ(lines.back(), "banjo                 G4 D3 G3 B3 D4");
}

TEST(InstrumentOutput, AFileOfStringsIsReadAndItsFaultsGetStatusTwo) {
  ScratchDir dir;
  WriteBytes(dir.Path("nyckelharpa.txt"), "# drones and melody\nC3\nG3\nC4\nA4 # melody\n");
  WriteBytes(dir.Path("bad.txt"), "C3\n\n# fine so far\nG3 C4\n");
  const ToolRun good = RunTool({"--json", "--raw", "-", "--instrument", dir.Path("nyckelharpa.txt")},
                               RawBytes(Tone(Detuned(55, -6), 12000, kBlockLength)));
  ASSERT_EQ(good.ExitCode, 0) << good.Err;
  EXPECT_EQ(ParseObject(good.Out)["String"].toString().toStdString(), "G3") << good.Out;

  const struct {
    std::vector<std::string> args;
    std::string message;
  } kCases[] = {
      {{"--instrument", "lute"}, "--instrument: unknown instrument 'lute': give guitar, "},
      {{"--instrument", dir.Path("bad.txt")},
       "--instrument: " + dir.Path("bad.txt") + ":4: 'G3 C4': one string a line"},
      {{"--instrument", dir.Path("none.txt")}, dir.Path("none.txt") + ": cannot be opened"},
      {{"--instrument"}, "--instrument needs an instrument's name or a file of strings"},
      {{"--string", "E2"}, "--string goes with --instrument"},
      {{"--instrument", "guitar", "--string", "C2"},
       "--string 'C2': guitar has E2 A2 D3 G3 B3 E4 (or give its number, 1 to 6)"},
      {{"--string", "7", "--instrument", "guitar"}, "--string '7': guitar has"},
      {{"--instrument", "guitar", "--string"}, "--string needs the name of a string"},
      {{"--instrument", "guitar", "--notes"}, "--instrument goes with the block output"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"--raw", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The input is a good tone, so status 2 can only come from the arguments.
    const ToolRun run = RunTool(args, RawBytes(Tone(440, 12000, kBlockLength)));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    ASSERT_EQ(Lines(run.Err).size(), 1u) << run.Err;
    EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
  }
}

BlockAnalysis SteadyAt(float hz) {
  BlockAnalysis analysis;
  analysis.Frequency = hz;
  analysis.Stable = true;
  return analysis;
}

// The live line: the string after the note in a field of its own width, or the way to it.
TEST(InstrumentOutput, LiveLineShowsTheStringOrTheWayToIt) {
  AnalyseOptions options;
  options.Strings = FindInstrument("guitar");
  TerminalReadout readout(TerminalStyle{false, false}, OutputNamingFor(options));
  EXPECT_EQ(readout.Redraw(SteadyAt(110.0f)),
            "\r   110.0 Hz  A    0%  A2 0.0       [--------==|==--------]  steady");
  // 220 cents under A2 is still nearer to it than to E2, which is 280 cents away. The guide is
  // longer than the 13-column field and pushes the meter to the right.
  EXPECT_EQ(readout.Redraw(SteadyAt(static_cast<float>(Detuned(45, -220)))),
            "\r    96.9 Hz  G   -21%  A2: 2 semitones flat, tune up  [------|-=====--------]  steady");
  BlockAnalysis unsteady = SteadyAt(50.0f);
  unsteady.Stable = false;
  const std::string blank = readout.Redraw(unsteady);
  // The 44 characters are 23 up to the string's field, its 13 blanks and the first 8 of the meter,
  // which so stays in the column it has beside a short string reading.
  EXPECT_EQ(blank.substr(0, 44), "\r    50.0 Hz           " + std::string(13, ' ') + "[------|")
      << blank;
  // Without an instrument, the line as it always was.
  TerminalReadout plain(TerminalStyle{false, false});
  EXPECT_EQ(plain.Redraw(SteadyAt(110.0f)), "\r   110.0 Hz  A    0%  [--------==|==--------]  steady");
}

}  // namespace
