// The readable output: an aligned table with one row a block, and a one-line summary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "block_analysis.h"
#include "reading_summary.h"

std::string TableHeader();

// Block number, start time, the frequency text as the window shows it, stable, note and cents
// (a dash for an unstable block, whose note the window leaves blank), overload, LevelAll.
void AppendTableRow(std::string& out, std::int64_t block, const BlockAnalysis& analysis);

// "NAME: 3 blocks, 3 stable, median 440.0 Hz, A  -1%".
void AppendSummaryLine(std::string& out, std::string_view name, const ReadingSummary& summary);
