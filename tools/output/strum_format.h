// The strum check's output: a JSON object or a table row a strum.
#pragma once

#include <string>
#include <vector>

#include "strum_estimate.h"

// The readings of one strum that started `time` seconds in: a JSON object, or a table row under
// StrumTableHeader. File: set when several inputs are analysed.
void AppendJsonStrum(std::string& out, const std::string* file, double time,
                     const std::vector<StrumStringReading>& readings);
std::string StrumTableHeader(const std::vector<StrumString>& strings);
void AppendStrumRow(std::string& out, double time, const std::vector<StrumStringReading>& readings);
