// The readings of one input over time: its held notes (--notes) and its plot (--plot).
#pragma once

#include <string>

#include "analyse_input.h"
#include "analyse_options.h"

class PlotFile;

// Prints the held notes of the input when the options ask for them, and draws its plot into
// `plot` when given. True when the input was read and the plot written without error.
bool AnalyseNotes(const std::string& name, const AnalyseOptions& options, OutputContext& context,
                  PlotFile* plot);
