// The readable output: an aligned table with one row a block, and a one-line summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "block_analysis.h"
#include "block_time.h"
#include "note_fields.h"
#include "reading_summary.h"

// With `assisted_column`, one more column says whether a row's reading is an assisted one; with
// `string_column` (--instrument), one more the string and its cents.
std::string TableHeader(bool assisted_column = false, bool string_column = false);

// Block number, start time, the frequency text as the window shows it, stable, note and cents
// (a dash for an unstable block, whose note the window leaves blank), overload, LevelAll; and
// when `assisted` is given, "yes" or "no" under "assisted"; under --instrument the string and its
// cents ("E2 -3.4", a dash for an unstable block).
// After a loss of sound the row comes after a line of its own: "lost 1.7 s".
void AppendTableRow(std::string& out, BlockPlace block, const BlockAnalysis& analysis,
                    std::optional<bool> assisted = std::nullopt,
                    const OutputNaming& naming = PlainOutputNaming());

// "NAME: 3 blocks, 3 stable, median 440.0 Hz, A  -1%"; with `assist`, "3 stable (1 assisted)";
// under --instrument the median's string follows, ", string A4 -1.0"; after a loss of sound,
// ", lost 1.7 s" at the end.
void AppendSummaryLine(std::string& out, std::string_view name, const ReadingSummary& summary,
                       bool assist = false, const OutputNaming& naming = PlainOutputNaming());
