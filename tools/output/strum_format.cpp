/*
 * Formats the strings' readings for one strum as a JSON line or as a table row. Table columns are
 * matched by position alone, so the strings given to the header and the readings given to each row
 * need the same order and count.
 */
#include "strum_format.h"

#include <cstdio>

#include "json_text.h"

namespace {

constexpr std::size_t kColumnWidth = 8;

std::string Formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

void AppendJsonStrum(std::string& out, const std::string* file, double time,
                     const std::vector<StrumStringReading>& readings) {
  out += '{';
  if (file) {
    out += "\"File\": ";
    AppendJsonString(out, *file);
    out += ", ";
  }
  out += "\"Time\": " + Formatted("%.2f", time) + ", \"Strings\": [";
  for (std::size_t s = 0; s < readings.size(); ++s) {
    if (s > 0) out += ", ";
    out += "{\"String\": ";
    AppendJsonString(out, readings[s].Name);
    out += ", \"Cents\": ";
    // A string without a reading keeps its entry, with an unquoted null.
    out += readings[s].Cents ? Formatted("%.1f", *readings[s].Cents) : "null";
    out += ", \"Confidence\": " + Formatted("%.2f", readings[s].Confidence) + "}";
  }
  out += "]}\n";
}

std::string StrumTableHeader(const std::vector<StrumString>& strings) {
  // Eight characters, as wide as the "%8.2f" that starts each row.
  std::string header = "    time";
  for (const StrumString& string : strings) {
    // Cut to 7 characters so that at least one space parts it from the column before.
    std::string name = string.Name.substr(0, kColumnWidth - 1);
    header += std::string(kColumnWidth - name.size(), ' ') + name;
  }
  return header + '\n';
}

// Cents with their sign and one decimal; "-" for a string not heard, and a "?" after a reading
// of little confidence (below a half: a string that may be another's partial).
void AppendStrumRow(std::string& out, double time, const std::vector<StrumStringReading>& readings) {
  out += Formatted("%8.2f", time);
  for (const StrumStringReading& reading : readings) {
    std::string cell = "-";
    if (reading.Cents) {
      cell = Formatted("%+.1f", *reading.Cents);
      if (reading.Confidence < 0.5) cell += '?';
    }
    // "-12.3?" has 6 characters and gets 2 spaces. A cell of 8 or more still gets one space, which
    // keeps it apart but pushes the rest of the row to the right.
    out += std::string(cell.size() < kColumnWidth ? kColumnWidth - cell.size() : 1, ' ') + cell;
  }
  out += '\n';
}

