/*
 * Gives each role its fill, stroke, line width and font through one switch, which the PNG and SVG
 * writers both consult, so that the two formats paint a role alike.
 */
#include "plot_style.h"

PlotStyle StyleOf(PlotRole role) {
  switch (role) {
    case PlotRole::kBackground:
      return {"#ffffff", nullptr, 0, 0, false};
    case PlotRole::kPanel:
      return {nullptr, "#000000", 1, 0, false};
    case PlotRole::kBand:
      return {"#cfe3ff", nullptr, 0, 0, false};
    case PlotRole::kGrid:
      return {nullptr, "#dddddd", 0.5, 0, false};
    case PlotRole::kOctaveGrid:
      return {nullptr, "#999999", 1, 0, false};
    case PlotRole::kCentreLine:
      return {nullptr, "#5a8fd8", 1, 0, false};
    case PlotRole::kTitle:
      return {"#000000", nullptr, 0, 18, true};
    case PlotRole::kAxisTitle:
      return {"#000000", nullptr, 0, 13, false};
    case PlotRole::kTickLabel:
    case PlotRole::kNoteLabel:
      return {"#333333", nullptr, 0, 11, false};
    case PlotRole::kMessage:
      return {"#666666", nullptr, 0, 16, false};
    case PlotRole::kPoint:
      return {"#c0392b", nullptr, 0, 0, false};
    // Outline only, so these points show as rings where kPoint gives filled dots.
    case PlotRole::kAssistedPoint:
      return {nullptr, "#1e7d32", 1, 0, false};
  }
  // Reached only by a value outside the enumerators; it has neither fill nor stroke.
  return {nullptr, nullptr, 0, 0, false};
}
