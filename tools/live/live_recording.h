// sonimet-analyse --live: the default input recorded through the tuner's own capture cycle (the
// same wave-audio calls and two circulating buffers as the window, so it reads what the window
// would) and a reading written for every block as soon as it is analysed.
#pragma once

#include <vector>

#include "analyse_options.h"
#include "strum_estimate.h"

// Records on an event loop of its own until SIGINT or SIGTERM, the --duration, the reader closing
// standard output, or a failure. Answers the exit status: 0 for the first three, 1 for a failure,
// which gets one line on standard error naming the cause.
// With --strum, strum_strings are the instrument's strings, and a strum's line is written once
// its sound is in.
int RunLive(int& argc, char** argv, const AnalyseOptions& options,
            const std::vector<StrumString>& strum_strings = {});
