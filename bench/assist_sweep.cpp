// sonimet-analyse's readings under other thresholds of the assisted reading, for an evaluation to
// sweep them: NAME=VALUE arguments set thresholds (the names of AssistThresholds' fields), the
// rest are sonimet-analyse's options and inputs.
// Usage: assist_sweep [NAME=VALUE]... [sonimet-analyse options] INPUT...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analyse_input.h"
#include "analyse_notes.h"
#include "analyse_options.h"

namespace {

// Turns NAME=VALUE arguments into fields of one AssistThresholds and hands the other arguments, in
// their order, to ParseOptions. The table pairs each accepted name with a member pointer, through
// which SetThreshold writes the parsed number. Main puts the finished thresholds into the parsed
// options before the first input is analysed, so one set serves the whole run.
struct Field {
  const char* name;
  std::int32_t AssistThresholds::*value;
};

// A threshold can be set from the command line only if it has a row here; names are matched
// exactly, case included.
constexpr Field kFields[] = {
    {"MinPeriods", &AssistThresholds::MinPeriods},
    {"VouchedClarity", &AssistThresholds::VouchedClarity},
    {"UnvouchedClarity", &AssistThresholds::UnvouchedClarity},
    {"RepetitionSlack", &AssistThresholds::RepetitionSlack},
    {"ClearerBelow", &AssistThresholds::ClearerBelow},
    {"NoisyShortfall", &AssistThresholds::NoisyShortfall},
    {"ChanceShare", &AssistThresholds::ChanceShare},
    {"NearHighestShift", &AssistThresholds::NearHighestShift},
    {"QuietPart", &AssistThresholds::QuietPart},
    {"DeepStretch", &AssistThresholds::DeepStretch},
    {"SmoothStretch", &AssistThresholds::SmoothStretch},
    {"AttackRise", &AssistThresholds::AttackRise},
    {"HalfPeriodClarity", &AssistThresholds::HalfPeriodClarity},
    {"GlideCents", &AssistThresholds::GlideCents},
    {"HalfDoubt", &AssistThresholds::HalfDoubt},
    {"HalfFade", &AssistThresholds::HalfFade},
    {"HeldClarity", &AssistThresholds::HeldClarity},
    {"HeldPartGap", &AssistThresholds::HeldPartGap},
    {"TiltedClarity", &AssistThresholds::TiltedClarity},
};

// Splits at the first '=': "MinPeriods=3" gives the name "MinPeriods" and the value 3. False means
// an unknown name or a malformed value, and leaves the thresholds untouched.
bool SetThreshold(const char* argument, AssistThresholds& thresholds) {
  const char* equals = std::strchr(argument, '=');
  if (equals == nullptr || argument[0] == '-') return false;
  const std::string name(argument, equals);
  for (const Field& field : kFields) {
    if (name != field.name) continue;
    char* end = nullptr;
    const long value = std::strtol(equals + 1, &end, 10);
    // Parsing must reach the end of the argument: "3x" stops at the x and is refused.
    if (*end != '\0') return false;
    thresholds.*field.value = static_cast<std::int32_t>(value);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  AssistThresholds thresholds;
  // The program name stays first, so ParseOptions gets the usual argv layout.
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    // An argument such as --name=value starts with '-' and so goes to ParseOptions. If a threshold
    // is given twice, the later value wins.
    if (std::strchr(argv[i], '=') != nullptr && argv[i][0] != '-') {
      if (!SetThreshold(argv[i], thresholds)) {
        std::fprintf(stderr, "assist_sweep: no such threshold or value: %s\n", argv[i]);
        return 2;
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  ParsedOptions parsed = ParseOptions(static_cast<int>(rest.size()), rest.data());
  if (!parsed.Error.empty()) {
    std::fprintf(stderr, "assist_sweep: %s\n", parsed.Error.c_str());
    return 2;
  }
  // Replaces the whole struct, so this must follow ParseOptions.
  parsed.Options.Thresholds = thresholds;
  OutputContext context;
  context.SeveralInputs = parsed.Options.Inputs.size() > 1;
  bool all_read = true;
  for (const std::string& name : parsed.Options.Inputs) {
    const bool read = parsed.Options.Notes ? AnalyseNotes(name, parsed.Options, context, nullptr)
                                           : AnalyseInput(name, parsed.Options, context);
    // The read is done before the &&, so a failed input does not stop those after it; it only
    // makes the exit status 1.
    all_read = all_read && read;
  }
  return all_read ? 0 : 1;
}
