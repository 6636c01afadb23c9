// How each role of a plot looks, in every format: colours as #rrggbb, widths and font sizes in
// the scene's units.
#pragma once

#include "plot_scene.h"

struct PlotStyle {
  const char* Fill;    // nullptr: not filled
  const char* Stroke;  // nullptr: no outline
  double StrokeWidth;
  double FontSize;     // for texts
  bool Bold;
};

PlotStyle StyleOf(PlotRole role);

inline constexpr const char* kPlotFont = "DejaVu Sans";
