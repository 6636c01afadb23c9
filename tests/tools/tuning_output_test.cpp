// sonimet-analyse with the tuning options: the names, octaves, cents and targets they ask for in
// JSON, the table and the summary; the output without them as it always was; and every bad value
// refused with one line and status 2.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <fstream>
#include <regex>

#include "run_tool.h"
#include "sound_files.h"
#include "tuned_naming.h"
#include "tuning_options.h"

using testsound::Joined;
using testsound::RawBytes;
using testsound::Tone;
using testsound::WriteBytes;

namespace {

QJsonObject ParseObject(const std::string& line) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

// The options as TunedNaming takes them.
TuningSettings SettingsOf(const std::vector<std::string>& args) {
  TuningSettings settings;
  // Both spellings are taken: "--transpose=Eb" is split at the equals sign, while "--transpose",
  // "Bb" takes the next argument and moves i past it. An option that needs a value must therefore
  // not stand last in a case without one. A name without an equals sign is kept whole, since
  // substr then gets npos as its length.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::size_t equals = args[i].find('=');
    const std::string name = args[i].substr(0, equals);
    std::string value;
    if (equals != std::string::npos) {
      value = args[i].substr(equals + 1);
    } else if (TuningOptionKind(name) == TuningOption::WithValue) {
      value = args[++i];
    }
    EXPECT_EQ(ApplyTuningOption(settings, name, value), "");
  }
  return settings;
}

// One run of the tool on a tone of hz. The name, octave and target are written out by hand, so
// they check the tool independently of TunedNaming; the cents are left to TunedNaming because they
// depend on the frequency actually measured.
struct JsonCase {
  const char* what;
  double hz;
  std::vector<std::string> options;
  const char* name;
  int octave;  // -99: no "Octave" key
  double target;
};

TEST(TuningOutput, JsonNamesOctaveCentsAndTargetFollowTheOptions) {
  ScratchDir dir;
  // In a Scala file the description and the number of pitches follow the comment, a decimal point
  // marks cents, and the last pitch is the interval of repetition. This scale has three notes and
  // repeats at 3/1 instead of the octave.
  WriteBytes(dir.Path("tritave.scl"), "! tritave\nBohlen-Pierce-like\n3\n4/3\n1200.0\n3/1\n");
  // C4 lies nine equal semitones below A4, at about 261.63 Hz. Three times that, about 784.9 Hz,
  // is one repetition higher in the scale above, hence the name "1" with octave 5.
  const double c4 = 440.0 * std::exp2(-9 / 12.0);
  // Transposing changes the written name and leaves the target at concert pitch: for the E-flat
  // instrument a sounding A4 is written F#5, and its target stays 440. The temperaments keep A at
  // 440, so meantone puts C4 at 263.18 instead of 261.63, and the Pythagorean E is 440 * 3/2 =
  // 660.
  const JsonCase kCases[] = {
      {"reference", 442.0, {"--reference", "442"}, "A", -99, 442.0},
      {"octave alone keeps the plain cents", 440.0, {"--octave"}, "A", 4, 440.0},
      {"flats", 415.3, {"--flats"}, "Ab", -99, 415.30469757994513},
      {"flats for a B-flat instrument", 415.3, {"--flats", "--transpose", "Bb"}, "Bb", -99,
       415.30469757994513},
      {"E-flat instrument, octave up", 440.0, {"--transpose=Eb", "--octave"}, "F#", 5, 440.0},
      {"meantone C4", 263.2, {"--temperament", "meantone", "--octave"}, "C", 4, 263.18138549},
      {"Pythagorean on A: E = 660", 660.0, {"--temperament", "pythagorean", "--tonic", "A"}, "E",
       -99, 660.0},
      {"Scala tritave on C", c4 * 3, {"--temperament", dir.Path("tritave.scl"), "--octave"}, "1",
       5, c4 * 3},
  };
  for (const JsonCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--json", "--raw", "-"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = RunTool(args, RawBytes(Tone(c.hz, 12000, 2 * kBlockLength)));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const TunedNaming naming(SettingsOf(c.options));
    for (const std::string& line : Lines(run.Out)) {
      const QJsonObject object = ParseObject(line);
      ASSERT_TRUE(object["Stable"].toBool()) << line;
      // Naming starts from the frequency the tool printed, not from c.hz, so a small measuring
      // error cannot make the exact comparisons below fail.
      const auto frequency = static_cast<float>(object["Frequency"].toDouble());
      const TunedReading expected = naming.Name(frequency);
      EXPECT_EQ(object["NoteName"].toString().toStdString(), c.name) << line;
      EXPECT_EQ(object["Cents"].toInt(), expected.Note.Cents) << line;
      EXPECT_EQ(object["CentsText"].toString().toStdString(), expected.Note.CentsText) << line;
      EXPECT_EQ(object.contains("Octave"), c.octave != -99) << line;
      if (c.octave != -99) {
        EXPECT_EQ(object["Octave"].toInt(), c.octave) << line;
      }
      // The handwritten target allows for rounding in its digits; the value from TunedNaming must
      // survive the trip through JSON unchanged.
      EXPECT_NEAR(object["TargetFrequency"].toDouble(), c.target, 1e-6) << line;
      EXPECT_EQ(object["TargetFrequency"].toDouble(), expected.TargetFrequency) << line;
      // The keys stand where a reader of the plain output expects the others.
      EXPECT_LT(line.find("\"NoteName\""), line.find("\"Cents\"")) << line;
      // The order is looked up in the raw line because the parsed object no longer has it.
      EXPECT_LT(line.find("\"CentsText\""), line.find("\"TargetFrequency\"")) << line;
    }
  }
}

// Options that name the defaults change nothing but the added target: the plain output is not
// disturbed by the tuning code, byte for byte.
TEST(TuningOutput, DefaultValuesGiveThePlainOutputPlusTheTarget) {
  const std::string input =
      RawBytes(Joined({Tone(440, 12000, kBlockLength), Tone(261.63, 9000, kBlockLength),
                       Tone(1000, 32000, kBlockLength), Tone(82.41, 20000, kBlockLength)}));
  const ToolRun plain = RunTool({"--json", "--raw", "-"}, input);
  const ToolRun named = RunTool({"--json", "--raw", "-", "--reference", "440.0", "--temperament",
                                 "equal", "--transpose", "C", "--tonic", "C"},
                                input);
  ASSERT_EQ(plain.ExitCode, 0);
  ASSERT_EQ(named.ExitCode, 0);
  EXPECT_EQ(plain.Out.find("Octave"), std::string::npos);
  EXPECT_EQ(plain.Out.find("TargetFrequency"), std::string::npos);
  // The pattern takes the comma before the key along with it, so that ',"TargetFrequency":440'
  // leaves no gap and the rest can be compared as it stands.
  const std::string stripped =
      std::regex_replace(named.Out, std::regex(",\"TargetFrequency\":[0-9.e+]+"), "");
  // Without this check, the comparison below would also pass if the options had added no target at
  // all.
  EXPECT_NE(stripped, named.Out) << "a target for every stable block";
  EXPECT_EQ(stripped, plain.Out);
}

TEST(TuningOutput, TableAndSummaryShowTheNameWithItsOctave) {
  // B-flat 3 is eleven semitones below A4, about 233.08 Hz, so this tone is close enough to carry
  // its name.
  const std::string input = RawBytes(Tone(233.1, 12000, 3 * kBlockLength));  // concert B-flat 3
  const ToolRun table =
      RunTool({"--raw", "-", "--octave", "--flats", "--reference", "440"}, input);
  ASSERT_EQ(table.ExitCode, 0) << table.Err;
  const std::vector<std::string> rows = Lines(table.Out);
  // A header and one row for each of the three blocks.
  ASSERT_EQ(rows.size(), 4u);
  // The blanks on both sides make this a whole field, with nothing joined to the name or the
  // octave.
  EXPECT_NE(rows[1].find(" Bb3 "), std::string::npos) << rows[1];
  const ToolRun summary =
      RunTool({"--raw", "-", "--summary", "--octave", "--transpose", "Bb"}, input);
  ASSERT_EQ(summary.ExitCode, 0) << summary.Err;
  // The same sound is written a whole tone higher for a B-flat instrument, which also carries it
  // over the octave boundary: B-flat 3 becomes C4.
  EXPECT_NE(summary.Out.find(", C4 "), std::string::npos) << summary.Out;
}

TEST(TuningOutput, BadValuesGetOneLineAndStatusTwo) {
  ScratchDir dir;
  // The count promises three pitches and only two follow. The file ends on its fifth line, which
  // is the line the message must name.
  WriteBytes(dir.Path("short.scl"), "! short\nthree pitches promised\n3\n9/8\n5/4\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The messages are fragments to be found in the error line. 399.9 and 480.1 fall just outside
  // the range, while 440.05 is within it but off the 0.1 step.
  const Case kCases[] = {
      {{"--reference", "399.9"}, "--reference '399.9': give A4 in Hz, 400 to 480, in steps of 0.1"},
      {{"--reference", "480.1"}, "--reference '480.1': give A4 in Hz, 400 to 480"},
      {{"--reference", "440.05"}, "--reference '440.05': give A4"},
      {{"--reference", "la"}, "--reference 'la': give A4"},
      {{"--reference"}, "--reference needs a value"},
      {{"--transpose", "G"}, "--transpose 'G': give C, Bb, Eb or F"},
      {{"--temperament", "wolf"}, "--temperament 'wolf': give equal, pythagorean"},
      {{"--tonic", "H"}, "--tonic 'H': give a note"},
      {{"--octave=yes"}, "--octave takes no value"},
      {{"--temperament", dir.Path("none.scl")}, "none.scl: cannot be opened"},
      {{"--temperament", dir.Path("short.scl")}, "short.scl:5: the file ends after 2 of its 3 pitches"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"--raw", "-"};
    // The case's options go last, so that a bare "--reference" ends the command line with nothing
    // after it to be taken as its value.
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The input is a good tone, which leaves the option as the only reason for status 2.
    const ToolRun run = RunTool(args, RawBytes(Tone(440, 12000, kBlockLength)));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    ASSERT_EQ(Lines(run.Err).size(), 1u) << run.Err;
    EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
  }
}

}  // namespace
