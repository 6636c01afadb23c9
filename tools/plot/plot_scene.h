// A drawing as a list of shapes in one coordinate space (pixels of the PNG, user units of the
// SVG), so that the plot is laid out once and every file format draws the same thing.
#pragma once

#include <deque>
#include <string>
#include <vector>

// What a shape shows; each format gives every role its colour, width and font.
enum class PlotRole {
  kBackground,
  kPanel,         // the frame of a panel
  kBand,          // the +-10 cents band
  kGrid,          // a semitone line, or a time line
  kOctaveGrid,    // a C line: octaves stand out from the semitones between them
  kCentreLine,    // 0 cents
  kTitle,
  kAxisTitle,
  kTickLabel,
  kNoteLabel,
  kMessage,       // said in place of points when there are none
  kPoint,         // a steady reading
  kAssistedPoint, // one found by the steps after the exact method
};

enum class TextAnchor { kStart, kMiddle, kEnd };

struct PlotLine {
  PlotRole Role;
  double X1, Y1, X2, Y2;
};

struct PlotRect {
  PlotRole Role;
  double X, Y, Width, Height;
};

struct PlotText {
  PlotRole Role;
  double X, Y;  // the baseline at the anchor; for upright text, before it is turned
  std::string Text;
  TextAnchor Anchor = TextAnchor::kStart;
  bool Upright = false;  // read from bottom to top, along a vertical axis
};

struct PlotPoint {
  PlotRole Role;
  double X, Y;
};

// Groups name what their shapes stand for; the SVG keeps them as classes.
struct PlotGroup {
  std::string Name;
  std::vector<PlotRect> Rects;
  std::vector<PlotLine> Lines;
  std::vector<PlotText> Texts;
  std::vector<PlotPoint> Points;
};

struct PlotScene {
  double Width = 0;
  double Height = 0;
  // Drawn in order, later ones on top; a deque, so that a group added keeps the others in place
  // for whoever is filling them.
  std::deque<PlotGroup> Groups;

  PlotGroup& Add(std::string name) {
    Groups.push_back(PlotGroup{std::move(name), {}, {}, {}, {}});
    return Groups.back();
  }
};

inline constexpr double kPointRadius = 2.0;
