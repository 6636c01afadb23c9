/*
 * Builds the plot as a scene of rectangles, lines, texts and points, 1200 by 800 units with y
 * growing downwards. PitchPlot first finds the semitone range and the duration, because Layout
 * needs both to turn seconds, semitones and cents into positions. The Add functions then fill
 * named groups, those that depend on the data through the same Layout, so that grid and points
 * agree. A reading's time comes only from its index, so blocks without a reading must keep their
 * place in the vector.
 */
#include "pitch_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cents_scale.h"
#include "sample_block.h"

namespace {

constexpr double kWidth = 1200;
constexpr double kHeight = 800;
constexpr double kLeft = 80;    // room for note names and the axis title
constexpr double kRight = 1130; // room for the frequencies of the labelled lines
constexpr double kTitleBaseline = 32;
constexpr double kFrequencyTop = 60;
constexpr double kFrequencyBottom = 530;
constexpr double kCentsTop = 570;
constexpr double kCentsBottom = 730;
constexpr double kTimeLabelBaseline = kCentsBottom + 18;
constexpr double kTimeTitleBaseline = kHeight - 20;

constexpr double kCentsRange = kMeterRangeCents;
constexpr double kBandCents = kMeterBandCents;
constexpr int kMidiA4 = 69;
// At least an octave is shown, so that a single held note still has its neighbours for scale.
constexpr double kLeastSemitones = 12;
// Lines closer than this carry no label each: only the C lines are labelled then.
constexpr double kLeastLabelSpacing = 12;
// The frequency panel is 470 units high, so labels thin out beyond about 39 semitones and the
// lines themselves beyond about 156.
constexpr double kLeastGridSpacing = 3;
constexpr int kMostTimeLines = 12;

// The count is a double, so half blocks work and the division is not an integer one.
double SecondsOfBlocks(double blocks) { return blocks * kBlockLength / kSampleRate; }

// The continuous MIDI number: 69 at the reference, one a semitone.
double Semitone(double frequency, double reference) {
  // 880 Hz at a reference of 440 is one octave up: 69 + 12 = 81.
  return kMidiA4 + 12 * std::log2(frequency / reference);
}
// The inverse of Semitone: 57 at a reference of 440 gives 440 / 2 = 220 Hz.
double FrequencyOf(double semitone, double reference) {
  return reference * std::exp2((semitone - kMidiA4) / 12);
}

std::string Format(const char* layout, double value) {
  char text[32];
  std::snprintf(text, sizeof text, layout, value);
  return text;
}

// The semitones shown: the readings' range and half a semitone more on each side.
struct SemitoneRange {
  double Low = 57;   // A3
  double High = 81;  // A5
};

SemitoneRange RangeOf(const std::vector<PitchReading>& readings, double reference) {
  double low = INFINITY;
  double high = -INFINITY;
  for (const PitchReading& reading : readings) {
    // The frequency of a block that was not read must not stretch the range.
    if (!reading.Read) continue;
    const double semitone = Semitone(reading.Frequency, reference);
    low = std::min(low, semitone);
    high = std::max(high, semitone);
  }
  // Still true only when no reading counted, as low starts at plus and high at minus infinity; the
  // default range is then used.
  if (low > high) return {};
  low -= 0.5;
  high += 0.5;
  // A single note at 69 gives 68.5 to 69.5, which is widened around its middle to 63 to 75.
  if (high - low < kLeastSemitones) {
    const double middle = (low + high) / 2;
    low = middle - kLeastSemitones / 2;
    high = middle + kLeastSemitones / 2;
  }
  return {low, high};
}

// The time step between lines: 1, 2 or 5 times a power of ten, so that at most 12 lines fall
// in the recording.
double TimeStep(double seconds) {
  // The steps are tried in rising order, 0.1, 0.2, 0.5, 1, 2 and so on, and the first that is
  // coarse enough wins. For 30 s a step of 2 gives 15 intervals, too many, and 5 gives 6, so the
  // answer is 5.
  double step = 0.1;
  while (true) {
    for (double factor : {1.0, 2.0, 5.0}) {
      if (seconds / (step * factor) <= kMostTimeLines) return step * factor;
    }
    step *= 10;
  }
}

// Maps times, frequencies and cents to positions in the two panels. The duration and the width of
// the range are divisors, so neither may be zero: PitchPlot counts at least one block, and RangeOf
// answers at least 12 semitones.
class Layout {
 public:
  Layout(SemitoneRange range, double seconds, double reference)
      : range_(range), seconds_(seconds), reference_(reference) {}

  double X(double seconds) const { return kLeft + (kRight - kLeft) * seconds / seconds_; }
  double FrequencyY(float frequency) const {
    return NoteY(Semitone(frequency, reference_));
  }
  // Measured down from the top, where the highest semitone lies. With a range of 63 to 75 a
  // semitone takes 470 / 12 = 39.2 units, and note 69 falls at 60 + 6 * 39.2 = 295, the middle of
  // the panel.
  double NoteY(double semitone) const {
    return kFrequencyTop + (range_.High - semitone) * SemitoneSpacing();
  }
  // Zero lies at 650, and the full range takes the 80 units on either side. At a range of 50 cents
  // that is 1.6 units a cent, so +10 cents lies at 634.
  double CentsY(double cents) const {
    const double middle = (kCentsTop + kCentsBottom) / 2;
    return middle - cents * (kCentsBottom - kCentsTop) / (2 * kCentsRange);
  }
  double SemitoneSpacing() const {
    return (kFrequencyBottom - kFrequencyTop) / (range_.High - range_.Low);
  }
  const SemitoneRange& Range() const { return range_; }
  double Seconds() const { return seconds_; }
  double Reference() const { return reference_; }

 private:
  SemitoneRange range_;
  double seconds_;
  double reference_;
};

void AddFrames(PlotScene& scene) {
  PlotGroup& group = scene.Add("background");
  group.Rects.push_back({PlotRole::kBackground, 0, 0, kWidth, kHeight});
}

void AddSemitoneGrid(PlotScene& scene, const Layout& layout) {
  PlotGroup& lines = scene.Add("semitone-grid");
  PlotGroup& labels = scene.Add("note-labels");
  PlotGroup& hertz = scene.Add("frequency-labels");
  const double spacing = layout.SemitoneSpacing();
  // Rounding the low end up and the high end down keeps every line inside the panel.
  for (int note = static_cast<int>(std::ceil(layout.Range().Low));
       note <= static_cast<int>(std::floor(layout.Range().High)); ++note) {
    const bool is_c = NoteNameOf(note) == "C";
    // C lines pass both spacing tests, so a very wide range still has lines with names.
    if (!is_c && spacing < kLeastGridSpacing) continue;
    const double y = layout.NoteY(note);
    lines.Lines.push_back(
        {is_c ? PlotRole::kOctaveGrid : PlotRole::kGrid, kLeft, y, kRight, y});
    if (!is_c && spacing < kLeastLabelSpacing) continue;
    // The baseline goes 4 units below the line, so that the text sits roughly centred on it.
    labels.Texts.push_back({PlotRole::kNoteLabel, kLeft - 6, y + 4, NoteLabel(note),
                            TextAnchor::kEnd, false});
    // Worked out from the reference, so at 442 Hz the A4 line reads "442.0".
    hertz.Texts.push_back({PlotRole::kTickLabel, kRight + 6, y + 4,
                           Format("%.1f", FrequencyOf(note, layout.Reference())), TextAnchor::kStart, false});
  }
}

void AddCentsGrid(PlotScene& scene, const Layout& layout) {
  PlotGroup& band = scene.Add("cents-band");
  // As y grows downwards, the positive limit is the top edge, and the height is the lower edge
  // minus the upper.
  band.Rects.push_back({PlotRole::kBand, kLeft, layout.CentsY(kBandCents), kRight - kLeft,
                        layout.CentsY(-kBandCents) - layout.CentsY(kBandCents)});
  band.Lines.push_back({PlotRole::kCentreLine, kLeft, layout.CentsY(0), kRight, layout.CentsY(0)});
  PlotGroup& labels = scene.Add("cents-labels");
  // Zero is spelled out because "%+.0f" would print it as "+0".
  for (double cents : {-kCentsRange, -kBandCents, 0.0, kBandCents, kCentsRange}) {
    labels.Texts.push_back({PlotRole::kTickLabel, kLeft - 6, layout.CentsY(cents) + 4,
                            cents == 0 ? std::string("0") : Format("%+.0f", cents),
                            TextAnchor::kEnd, false});
  }
}

void AddTimeGrid(PlotScene& scene, const Layout& layout) {
  PlotGroup& lines = scene.Add("time-grid");
  PlotGroup& labels = scene.Add("time-labels");
  const double step = TimeStep(layout.Seconds());
  const char* format = step < 1 ? "%.1f" : "%.0f";
  // Each time is a fresh product, so rounding errors do not add up from line to line; the small
  // tolerance keeps a line that falls exactly on the end of the recording.
  for (int i = 0; i * step <= layout.Seconds() + 1e-9; ++i) {
    const double x = layout.X(i * step);
    lines.Lines.push_back({PlotRole::kGrid, x, kFrequencyTop, x, kFrequencyBottom});
    lines.Lines.push_back({PlotRole::kGrid, x, kCentsTop, x, kCentsBottom});
    labels.Texts.push_back(
        {PlotRole::kTickLabel, x, kTimeLabelBaseline, Format(format, i * step), TextAnchor::kMiddle});
  }
}

void AddPanels(PlotScene& scene) {
  PlotGroup& group = scene.Add("panels");
  group.Rects.push_back(
      {PlotRole::kPanel, kLeft, kFrequencyTop, kRight - kLeft, kFrequencyBottom - kFrequencyTop});
  group.Rects.push_back(
      {PlotRole::kPanel, kLeft, kCentsTop, kRight - kLeft, kCentsBottom - kCentsTop});
}

void AddTitles(PlotScene& scene, const std::string& title) {
  PlotGroup& group = scene.Add("titles");
  group.Texts.push_back({PlotRole::kTitle, kWidth / 2, kTitleBaseline, title, TextAnchor::kMiddle});
  group.Texts.push_back({PlotRole::kAxisTitle, (kLeft + kRight) / 2, kTimeTitleBaseline,
                         "Time (s)", TextAnchor::kMiddle});
  group.Texts.push_back({PlotRole::kAxisTitle, 20, (kFrequencyTop + kFrequencyBottom) / 2,
                         "Frequency (Hz, log scale; lines at semitones)", TextAnchor::kMiddle,
                         true});
  group.Texts.push_back({PlotRole::kAxisTitle, 20, (kCentsTop + kCentsBottom) / 2,
                         "Cents from note", TextAnchor::kMiddle, true});
}

void AddPoints(PlotScene& scene, const Layout& layout,
               const std::vector<PitchReading>& readings) {
  // These references stay in use while further groups are added, so Add has to leave earlier
  // groups where they are.
  PlotGroup& frequency = scene.Add("frequency-points");
  PlotGroup& cents = scene.Add("cents-points");
  PlotGroup& assisted_frequency = scene.Add("frequency-points assisted");
  PlotGroup& assisted_cents = scene.Add("cents-points assisted");
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const PitchReading& reading = readings[i];
    if (!reading.Read) continue;
    // The middle of the block, where its reading was made.
    const double x = layout.X(SecondsOfBlocks(static_cast<double>(i) + 0.5));
    const PlotRole role = reading.Assisted ? PlotRole::kAssistedPoint : PlotRole::kPoint;
    (reading.Assisted ? assisted_frequency : frequency)
        .Points.push_back({role, x, layout.FrequencyY(reading.Frequency)});
    (reading.Assisted ? assisted_cents : cents)
        .Points.push_back({role, x, layout.CentsY(reading.Cents)});
  }
  // Each point goes to a frequency group and a cents group together, so testing the frequency
  // groups is enough.
  if (frequency.Points.empty() && assisted_frequency.Points.empty()) {
    PlotGroup& message = scene.Add("message");
    message.Texts.push_back({PlotRole::kMessage, (kLeft + kRight) / 2,
                             (kFrequencyTop + kFrequencyBottom) / 2, "No steady reading",
                             TextAnchor::kMiddle});
  }
}

}  // namespace

PlotScene PitchPlot(const std::vector<PitchReading>& readings, const std::string& title,
                    double reference) {
  PlotScene scene;
  scene.Width = kWidth;
  scene.Height = kHeight;
  // No readings at all count as one block, which keeps the duration above zero for the division in
  // Layout::X.
  const double seconds = SecondsOfBlocks(static_cast<double>(std::max<std::size_t>(readings.size(), 1)));
  const Layout layout(RangeOf(readings, reference), seconds, reference);
  AddFrames(scene);
  AddCentsGrid(scene, layout);
  AddTimeGrid(scene, layout);
  AddSemitoneGrid(scene, layout);
  AddPanels(scene);
  AddTitles(scene, title);
  AddPoints(scene, layout, readings);
  return scene;
}
