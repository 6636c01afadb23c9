// The machine-readable output: one JSON object a line, for a block or for a summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "block_analysis.h"
#include "block_time.h"
#include "note_fields.h"
#include "reading_summary.h"

// Keys are PascalCase throughout, as the analysis names its fields. "File" (only when `file` is
// given), "Block", "Time", "Dropped" (only after a loss of sound), every field of BlockAnalysis under its own name, "Assisted" after
// "Stable" (only when `assisted` is given), "FrequencyText", and for a stable block "NoteName",
// "Cents", "CentsText"; under tuning options "Octave" after "NoteName" (with --octave) and
// "TargetFrequency"; under --instrument "String", "StringCents" and, more than 50 cents from the
// string, "StringGuide" last.
void AppendJsonBlock(std::string& out, std::optional<std::string_view> file, BlockPlace block,
                     const BlockAnalysis& analysis, std::optional<bool> assisted = std::nullopt,
                     const OutputNaming& naming = PlainOutputNaming());

// "File", "Blocks", "StableBlocks", "AssistedBlocks" (only with `assist`), "LostSeconds" (only
// after a loss of sound), and when a block was stable "MedianFrequency", "MedianFrequencyText",
// "NoteName", "Cents", "CentsText".
void AppendJsonSummary(std::string& out, std::string_view file, const ReadingSummary& summary,
                       bool assist = false, const OutputNaming& naming = PlainOutputNaming());
