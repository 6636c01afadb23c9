// A plot scene as an SVG document, written as plain text: one element a shape, grouped as the
// scene groups them, coordinates to a tenth of a unit.
#pragma once

#include <string>

#include "plot_scene.h"

std::string SvgOfPlot(const PlotScene& scene);
