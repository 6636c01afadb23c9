// The plot of a recording's readings: above, the frequency of every steady reading on a
// logarithmic axis with a line for every semitone; below, its cents from the nearest note with
// the +-10 cents band. Time runs from left to right over the whole recording.
#pragma once

#include <string>
#include <vector>

#include "held_notes.h"
#include "plot_scene.h"

// `readings`: one a block, in order; `title`: what the plot shows, for example the file name.
// The semitone lines are equal-tempered around A4 at `reference` Hz and bear the plain names;
// the cents are the readings' own, under whatever naming made them.
PlotScene PitchPlot(const std::vector<PitchReading>& readings, const std::string& title,
                    double reference = 440.0);
