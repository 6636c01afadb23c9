#include "analyse_strum.h"

#include <algorithm>
#include <cstdio>

#include "diagnostics.h"
#include "instrument_file.h"
#include "instruments.h"
#include "json_text.h"
#include "strum_onsets.h"

namespace {

// A strum is read from its start until the next one, or over this much of its sound at most.
constexpr double kStrumSeconds = 1.2;
constexpr int kColumnWidth = 8;

std::string Formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::vector<StrumString> StrumStrings(const AnalyseOptions& options, std::string& error) {
  const InstrumentResult loaded = LoadInstrument(options.Instrument);
  if (!loaded.Value) {
    error = loaded.Error;
    return {};
  }
  std::vector<StrumString> strings;
  for (const InstrumentString& string : StringTargets(*loaded.Value, options.Tuning)) {
    strings.push_back({string.Name, string.TargetHz});
  }
  return strings;
}

void AppendJsonStrum(std::string& out, const std::string* file, double time,
                     const std::vector<StringReading>& readings) {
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
    out += readings[s].Cents ? Formatted("%.1f", *readings[s].Cents) : "null";
    out += ", \"Confidence\": " + Formatted("%.2f", readings[s].Confidence) + "}";
  }
  out += "]}\n";
}

std::string StrumTableHeader(const std::vector<StrumString>& strings) {
  std::string header = "    time";
  for (const StrumString& string : strings) {
    std::string name = string.Name.substr(0, kColumnWidth - 1);
    header += std::string(static_cast<std::size_t>(kColumnWidth) - name.size(), ' ') + name;
  }
  return header + '\n';
}

// Cents with their sign and one decimal; "-" for a string not heard, and a "?" after a reading
// of little confidence (below a half: a string that may be another's partial).
void AppendStrumRow(std::string& out, double time, const std::vector<StringReading>& readings) {
  out += Formatted("%8.2f", time);
  for (const StringReading& reading : readings) {
    std::string cell = "-";
    if (reading.Cents) {
      cell = Formatted("%+.1f", *reading.Cents);
      if (reading.Confidence < 0.5) cell += '?';
    }
    out += std::string(cell.size() < kColumnWidth ? kColumnWidth - cell.size() : 1, ' ') + cell;
  }
  out += '\n';
}

bool AnalyseStrums(const std::string& name, const std::vector<StrumString>& strings,
                   const AnalyseOptions& options, OutputContext& context) {
  const std::unique_ptr<SampleSource> source = OpenAndSay(name, options, context.Err);
  if (!source) return false;
  std::vector<std::int16_t> samples;
  std::vector<std::int16_t> piece(1 << 16);
  for (;;) {
    const std::size_t got = source->Read(piece);
    samples.insert(samples.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < piece.size()) break;
  }
  const std::string warning = source->Warning();
  if (!warning.empty()) Diagnose(context.Err, name, warning);
  const std::string error = source->Error();
  if (!error.empty()) Diagnose(context.Err, name, error);

  std::string text;
  if (!options.Json) {
    if (context.SeveralInputs) {
      if (context.TablePrinted) text += '\n';
      text += DisplayName(name) + ":\n";
    }
    text += StrumTableHeader(strings);
    context.TablePrinted = true;
  }
  StrumEstimator estimator(strings);
  const std::vector<std::size_t> onsets = FindStrums(samples);
  const auto most = static_cast<std::size_t>(kStrumSeconds * kStrumSampleRate);
  for (std::size_t i = 0; i < onsets.size(); ++i) {
    const std::size_t end =
        std::min({samples.size(), onsets[i] + most, i + 1 < onsets.size() ? onsets[i + 1] : samples.size()});
    const auto readings =
        estimator.Estimate(std::span(samples).subspan(onsets[i], end - onsets[i]));
    // A sudden sound in which no string is heard (a knock, a cough) is no strum.
    bool heard = false;
    for (const StringReading& reading : readings) heard = heard || reading.Cents.has_value();
    if (!heard) continue;
    const double time = static_cast<double>(onsets[i]) / kStrumSampleRate;
    if (options.Json) {
      AppendJsonStrum(text, context.SeveralInputs ? &name : nullptr, time, readings);
    } else {
      AppendStrumRow(text, time, readings);
    }
  }
  std::fwrite(text.data(), 1, text.size(), context.Out);
  std::fflush(context.Out);
  return error.empty();
}
