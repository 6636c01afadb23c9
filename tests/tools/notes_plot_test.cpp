// sonimet-analyse --notes and --plot on recordings the tests write: the held notes of a scale,
// the plot's points where the readings put them, and plot files that cannot be written.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>

#include "run_tool.h"
#include "signals.h"
#include "sound_files.h"

using testsound::Joined;
using testsound::kWav16;
using testsound::WriteBytes;
using testsound::WriteSound;

namespace {

constexpr double kBlockSeconds = static_cast<double>(kBlockLength) / kSampleRate;

double Hz(int midi, double cents = 0) { return 440.0 * std::exp2((midi - 69 + cents / 100) / 12); }
constexpr int kC4 = 60, kD4 = 62, kE4 = 64, kF4 = 65, kG4 = 67;

// Notes one after the other, the phase carried across: {MIDI note, cents, seconds}.
struct Held {
  int Midi;
  double Cents;
  double Seconds;
};
std::vector<std::int16_t> Melody(const std::vector<Held>& notes) {
  std::vector<std::int16_t> samples;
  double phase = 0;
  for (const Held& note : notes) {
    const double step = 2 * std::numbers::pi * Hz(note.Midi, note.Cents) / kSampleRate;
    for (long i = 0; i < std::lround(note.Seconds * kSampleRate); ++i) {
      samples.push_back(static_cast<std::int16_t>(std::lround(8000 * std::sin(phase))));
      phase = std::fmod(phase + step, 2 * std::numbers::pi);
    }
  }
  return samples;
}

// C D E F G, half a second each, E 20 cents sharp.
std::vector<std::int16_t> ScaleWithSharpE() {
  return Melody({{kC4, 0, 0.5}, {kD4, 0, 0.5}, {kE4, 20, 0.5}, {kF4, 0, 0.5}, {kG4, 0, 0.5}});
}

// Only assisted reading calls it steady.
std::vector<std::int16_t> HarmonicRich(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = testsig::HarmonicRich(static_cast<std::int64_t>(i));
  return samples;
}

QJsonObject ParseObject(const std::string& line) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
  return document.object();
}

class NotesAndPlot : public ::testing::Test {
 protected:
  NotesAndPlot() { WriteSound(scale, kWav16, kSampleRate, 1, ScaleWithSharpE()); }

  ScratchDir scratch;
  const std::string scale = scratch.Path("scale.wav");
};

TEST_F(NotesAndPlot, ScaleWithOneSharpNoteListsTheFiveNotesInOrder) {
  const ToolRun run = RunTool({"--notes", "--json", scale});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 5u) << run.Out;
  const char* names[] = {"C", "D", "E", "F", "G"};
  double last_start = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const QJsonObject note = ParseObject(lines[i]);
    EXPECT_EQ(note.keys(), (QStringList{"Duration", "MedianCents", "NoteName", "Octave",
                                        "ReadShare", "SpreadCents", "Start"}));
    EXPECT_EQ(note["NoteName"].toString().toStdString(), names[i]);
    EXPECT_EQ(note["Octave"].toInt(), 4);
    const double median = note["MedianCents"].toDouble();
    if (i == 2) {
      EXPECT_GE(median, 18);
      EXPECT_LE(median, 22);
    } else {
      EXPECT_LE(std::abs(median), 2);
    }
    const QJsonArray spread = note["SpreadCents"].toArray();
    ASSERT_EQ(spread.size(), 2);
    EXPECT_LE(spread[0].toDouble(), median);
    EXPECT_GE(spread[1].toDouble(), median);
    // Each note starts within its own half second and lasts most of it, every block read.
    const double start = note["Start"].toDouble();
    EXPECT_GT(start, last_start);
    EXPECT_NEAR(start, 0.5 * static_cast<double>(i), 2 * kBlockSeconds);
    EXPECT_GE(note["Duration"].toDouble(), 0.5 - 2 * kBlockSeconds);
    EXPECT_LE(note["Duration"].toDouble(), 0.5);
    EXPECT_EQ(note["ReadShare"].toDouble(), 1.0);
    last_start = start;
  }
}

TEST_F(NotesAndPlot, NotesAsATableAndForSeveralInputs) {
  const ToolRun table = RunTool({"--notes", scale});
  ASSERT_EQ(table.ExitCode, 0) << table.Err;
  const std::vector<std::string> rows = Lines(table.Out);
  ASSERT_EQ(rows.size(), 6u) << table.Out;  // the header and five notes
  for (const char* column : {"start", "duration", "note", "median", "spread", "read"}) {
    EXPECT_NE(rows[0].find(column), std::string::npos) << column;
  }
  EXPECT_NE(rows[3].find("E4"), std::string::npos) << rows[3];
  EXPECT_NE(rows[3].find("+20."), std::string::npos) << rows[3];
  EXPECT_NE(rows[3].find("100%"), std::string::npos) << rows[3];

  const ToolRun two = RunTool({"--notes", "--json", scale, scale});
  ASSERT_EQ(two.ExitCode, 0) << two.Err;
  const std::vector<std::string> lines = Lines(two.Out);
  ASSERT_EQ(lines.size(), 10u);
  for (const std::string& line : lines) {
    EXPECT_EQ(ParseObject(line)["File"].toString().toStdString(), scale) << line;
  }
}

// The notes follow the tuning options: another reference moves every median, a transposing
// instrument reads the written notes.
TEST_F(NotesAndPlot, NotesFollowTheTuningOptions) {
  struct Case {
    std::vector<std::string> Options;
    std::vector<std::string> Labels;  // name and octave
    std::vector<double> Medians;
  };
  const double shift = 1200 * std::log2(440.0 / 442.0);  // -7.85 cents
  const Case cases[] = {
      {{}, {"C4", "D4", "E4", "F4", "G4"}, {0, 0, 20, 0, 0}},
      {{"--reference", "442"},
       {"C4", "D4", "E4", "F4", "G4"},
       {shift, shift, 20 + shift, shift, shift}},
      {{"--transpose", "Bb"}, {"D4", "E4", "F#4", "G4", "A4"}, {0, 0, 20, 0, 0}},
      {{"--flats", "--transpose", "Eb"}, {"A4", "B4", "Db5", "D5", "E5"}, {0, 0, 20, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.Options;
    args.insert(args.end(), {"--notes", "--json", scale});
    SCOPED_TRACE(args.front());
    const ToolRun run = RunTool(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), c.Labels.size()) << run.Out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const QJsonObject note = ParseObject(lines[i]);
      EXPECT_EQ(note["NoteName"].toString().toStdString() + std::to_string(note["Octave"].toInt()),
                c.Labels[i]);
      EXPECT_NEAR(note["MedianCents"].toDouble(), c.Medians[i], 2) << lines[i];
    }
  }
}

// What the SVG shows, read back with an XML reader: the points of each group, the texts with
// their places, and the lines and rectangles that give the axes their scale.
struct SvgPlot {
  struct Text {
    double X, Y;
    std::string Content;
  };
  struct Line {
    double X1, Y1, X2, Y2;
  };
  std::map<std::string, std::vector<QPointF>> Points;
  std::map<std::string, std::vector<Text>> Texts;
  std::map<std::string, std::vector<Line>> Lines;
  std::map<std::string, std::vector<QRectF>> Rects;
  bool Valid = false;
  std::string Error;
};

SvgPlot ReadSvg(const std::string& text) {
  SvgPlot plot;
  QXmlStreamReader xml(QByteArray::fromStdString(text));
  std::string group;
  bool root_seen = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const auto attributes = xml.attributes();
    const auto number = [&](const char* name) { return attributes.value(name).toDouble(); };
    const QStringView name = xml.name();
    if (name == u"svg") {
      root_seen = xml.namespaceUri() == u"http://www.w3.org/2000/svg";
    } else if (name == u"g") {
      group = attributes.value("class").toString().toStdString();
    } else if (name == u"circle") {
      plot.Points[group].emplace_back(number("cx"), number("cy"));
    } else if (name == u"line") {
      plot.Lines[group].push_back({number("x1"), number("y1"), number("x2"), number("y2")});
    } else if (name == u"rect") {
      plot.Rects[group].emplace_back(number("x"), number("y"), number("width"), number("height"));
    } else if (name == u"text") {
      const double x = number("x");
      const double y = number("y");
      plot.Texts[group].push_back({x, y, xml.readElementText().toStdString()});
    }
  }
  plot.Valid = root_seen && !xml.hasError();
  plot.Error = xml.errorString().toStdString();
  return plot;
}

// The y of the semitone line labelled `label`: the grid line nearest the label.
double NoteLineY(const SvgPlot& plot, const std::string& label) {
  for (const SvgPlot::Text& text : plot.Texts.at("note-labels")) {
    if (text.Content != label) continue;
    double best = NAN;
    for (const SvgPlot::Line& line : plot.Lines.at("semitone-grid")) {
      if (std::isnan(best) || std::abs(line.Y1 - text.Y) < std::abs(best - text.Y)) best = line.Y1;
    }
    return best;
  }
  ADD_FAILURE() << "no line labelled " << label;
  return NAN;
}

// The x of `seconds`, from two labelled time lines.
double TimeX(const SvgPlot& plot, double seconds) {
  const std::vector<SvgPlot::Text>& ticks = plot.Texts.at("time-labels");
  EXPECT_GE(ticks.size(), 2u);
  const double t0 = std::stod(ticks[0].Content);
  const double t1 = std::stod(ticks[1].Content);
  return ticks[0].X + (seconds - t0) * (ticks[1].X - ticks[0].X) / (t1 - t0);
}

TEST_F(NotesAndPlot, SvgPlotPutsEveryReadingWhereItWasHeard) {
  const std::string out = scratch.Path("scale.svg");
  const std::string mixed = scratch.Path("mixed.wav");
  // The scale, then a harmonic-rich A2 that only assisted reading reads.
  WriteSound(mixed, kWav16, kSampleRate, 1, Joined({ScaleWithSharpE(), HarmonicRich(6 * kBlockLength)}));
  const ToolRun run = RunTool({"--assist", "--plot", out, mixed});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  const SvgPlot plot = ReadSvg(ReadWhole(out));
  ASSERT_TRUE(plot.Valid) << plot.Error;

  // The title names the file; the axes say their units.
  std::string titles;
  for (const SvgPlot::Text& text : plot.Texts.at("titles")) titles += text.Content + "|";
  EXPECT_NE(titles.find("mixed.wav"), std::string::npos) << titles;
  EXPECT_NE(titles.find("Time (s)"), std::string::npos) << titles;
  EXPECT_NE(titles.find("Hz"), std::string::npos) << titles;
  EXPECT_NE(titles.find("Cents"), std::string::npos) << titles;

  // Semitones are evenly spaced on the logarithmic axis, higher notes higher up.
  const double c4 = NoteLineY(plot, "C4");
  const double spacing = c4 - NoteLineY(plot, "C#4");
  ASSERT_GT(spacing, 0);
  EXPECT_NEAR(NoteLineY(plot, "C#4") - NoteLineY(plot, "D4"), spacing, 0.2);
  EXPECT_NEAR(NoteLineY(plot, "C3") - c4, 12 * spacing, 1.0);

  // The first block is all C4, read in tune: its point sits on the C4 line at the middle of the
  // block. The sharp E's points sit a fifth of a semitone above the E4 line.
  const std::vector<QPointF>& exact = plot.Points.at("frequency-points");
  ASSERT_FALSE(exact.empty());
  EXPECT_NEAR(exact.front().x(), TimeX(plot, kBlockSeconds / 2), 0.5);
  EXPECT_NEAR(exact.front().y(), c4, 0.05 * spacing);
  const double e4 = NoteLineY(plot, "E4");
  int sharp_e = 0;
  for (const QPointF& point : exact) {
    if (point.x() < TimeX(plot, 1.0) || point.x() > TimeX(plot, 1.5)) continue;
    EXPECT_NEAR(point.y(), e4 - 0.2 * spacing, 0.03 * spacing) << point.x();
    ++sharp_e;
  }
  EXPECT_GE(sharp_e, 3);

  // Below, the cents: the band spans -10 to +10, the sharp E's points lie at +20.
  const QRectF band = plot.Rects.at("cents-band").front();
  const double cents_per_unit = 20 / band.height();
  const double zero_y = band.center().y();
  int cents_checked = 0;
  for (const QPointF& point : plot.Points.at("cents-points")) {
    const double cents = (zero_y - point.y()) * cents_per_unit;
    const bool in_sharp_e = point.x() > TimeX(plot, 1.0) && point.x() < TimeX(plot, 1.5);
    EXPECT_NEAR(cents, in_sharp_e ? 20.0 : 0.0, 1.0) << point.x();
    ++cents_checked;
  }
  EXPECT_EQ(cents_checked, static_cast<int>(exact.size()));

  // The harmonic-rich A2 after the scale is read only by the assisted steps, and drawn apart.
  // (They also read some blocks where one note of the scale gives way to the next.)
  int assisted_a2 = 0;
  for (const QPointF& point : plot.Points.at("frequency-points assisted")) {
    if (point.x() < TimeX(plot, 2.5)) continue;
    EXPECT_NEAR(point.y(), NoteLineY(plot, "A2"), 0.1 * spacing);
    ++assisted_a2;
  }
  EXPECT_GE(assisted_a2, 3);
  for (const QPointF& point : exact) EXPECT_LT(point.x(), TimeX(plot, 2.5));
}

TEST_F(NotesAndPlot, PngPlotIsMadeWithoutADisplay) {
  const std::string out = scratch.Path("scale.png");
  // The program's own environment, less any display.
  const std::vector<std::string> hidden = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::map<std::string, std::string> kept;
  for (const std::string& name : hidden) {
    if (const char* value = std::getenv(name.c_str())) kept[name] = value;
    unsetenv(name.c_str());
  }
  const ToolRun run = RunTool({"--plot", out, "--notes", scale});
  for (const auto& [name, value] : kept) setenv(name.c_str(), value.c_str(), 1);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Lines(run.Out).size(), 6u) << "--notes goes with --plot";
  // Only the left-over samples are remarked on; nothing from Qt.
  EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(out), "PNG"));
  EXPECT_GE(image.width(), 800);
  // Not a blank page: the points are painted in their own colour.
  bool coloured = false;
  for (int y = 0; y < image.height() && !coloured; ++y) {
    for (int x = 0; x < image.width() && !coloured; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      coloured = pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100;
    }
  }
  EXPECT_TRUE(coloured);
}

TEST_F(NotesAndPlot, PlotThatCannotBeWrittenIsRefusedBeforeAnyAnalysis) {
  WriteBytes(scratch.Path("plain-file"), "x");
  std::filesystem::create_directory(scratch.Path("folder.svg"));
  const std::string missing_input = scratch.Path("missing.wav");
  struct Case {
    std::vector<std::string> Args;
    std::string Said;  // part of the one line on standard error
    std::string NotCreated;
  };
  const Case cases[] = {
      {{"--plot", scratch.Path("no-such-folder/out.svg"), missing_input},
       "No such file or directory", scratch.Path("no-such-folder/out.svg")},
      {{"--plot", scratch.Path("plain-file/out.png"), missing_input}, "Not a directory", ""},
      {{"--plot", scratch.Path("folder.svg"), missing_input}, "is a directory", ""},
      {{"--plot", scratch.Path("out.pdf"), missing_input}, ".svg or .png", scratch.Path("out.pdf")},
      {{"--plot", scratch.Path("out"), missing_input}, ".svg or .png", scratch.Path("out")},
      {{"--plot", scratch.Path("two.svg"), scale, scale}, "one FILE", scratch.Path("two.svg")},
      {{"--plot", scratch.Path("sum.svg"), "--summary", scale}, "--summary", scratch.Path("sum.svg")},
      {{"--notes", "--live"}, "recordings", ""},
      {{"--plot"}, "--plot needs", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args.front() + " " + c.Args.back());
    const ToolRun run = RunTool(c.Args);
    EXPECT_EQ(run.ExitCode, 2);
    ASSERT_EQ(Lines(run.Err).size(), 1u) << run.Err;
    EXPECT_NE(run.Err.find(c.Said), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("missing.wav"), std::string::npos) << "the input was opened";
    EXPECT_EQ(run.Out, "");
    if (!c.NotCreated.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.NotCreated));
    }
  }
}

TEST_F(NotesAndPlot, FailedInputLeavesAnEarlierPlotAsItWas) {
  const std::string out = scratch.Path("kept.svg");
  WriteBytes(out, "earlier plot");
  const ToolRun run = RunTool({"--plot", out, scratch.Path("missing.wav")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(ReadWhole(out), "earlier plot");
  // No temporary file is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(out).parent_path())) {
    ++files;
  }
  EXPECT_EQ(files, 2) << "scale.wav and kept.svg only";
}

}  // namespace
