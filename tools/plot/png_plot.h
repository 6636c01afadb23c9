// A plot scene as a PNG image, painted with Qt at one pixel a scene unit. It needs no display:
// without an application object of its own, Qt is started on its offscreen platform for the
// fonts.
#pragma once

#include <string>

#include "plot_scene.h"

// The PNG file's bytes; empty when Qt could not encode the image.
std::string PngOfPlot(const PlotScene& scene);
