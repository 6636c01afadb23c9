/*
 * Turns a recording into lines of strum readings. The target strings are worked out first and
 * handed in, then samples are pushed through a follower piece by piece, and whatever strums it
 * returns are formatted at once. Output for a live source is written after each piece; otherwise
 * it gathers until the end.
 */
#include "analyse_strum.h"

#include <algorithm>
#include <cstdio>

#include "diagnostics.h"
#include "instrument_file.h"
#include "instruments.h"
#include "strum_format.h"
#include "strum_follower.h"

std::vector<StrumString> StrumStrings(const AnalyseOptions& options, std::string& error) {
  if (!options.Strings) {
    error = "--strum needs --instrument NAME|FILE";
    return {};
  }
  std::vector<StrumString> strings;
  for (const InstrumentString& string : StringTargets(*options.Strings, options.Tuning)) {
    strings.push_back({string.Name, string.TargetHz});
  }
  return strings;
}

bool AnalyseStrums(const std::string& name, const std::vector<StrumString>& strings,
                   const AnalyseOptions& options, OutputContext& context) {
  const std::unique_ptr<SampleSource> source = OpenAndSay(name, options, context.Err);
  if (!source) return false;
  std::string text;
  if (options.Format == OutputFormat::kTable) {
    if (context.SeveralInputs) {
      if (context.TablePrinted) text += '\n';
      text += DisplayName(name) + ":\n";
    }
    text += StrumTableHeader(strings);
    context.TablePrinted = true;
  }
  // Shared by the loop and the final Finish, so late strums are formatted like the others.
  auto append = [&](const std::vector<StrumReading>& strums) {
    for (const StrumReading& strum : strums) {
      if (options.Format == OutputFormat::kJson) {
        AppendJsonStrum(text, context.SeveralInputs ? &name : nullptr, strum.Time, strum.Strings);
      } else {
        AppendStrumRow(text, strum.Time, strum.Strings);
      }
    }
  };
  StrumFollower follower(strings);
  std::vector<std::int16_t> piece(4096);
  for (;;) {
    const std::size_t got = source->Read(piece);
    append(follower.Push(std::span(piece).first(got)));
    if (source->Live()) {
      std::fwrite(text.data(), 1, text.size(), context.Out);
      std::fflush(context.Out);
      text.clear();
    }
    // Tested after the push, so the short last piece is still followed: 5000 samples go in as 4096
    // and then 904. An exact multiple of 4096 ends with an empty piece.
    if (got < piece.size()) break;
  }
  // Must come after the last push, to collect strums the follower returns only at the end.
  append(follower.Finish());
  std::fwrite(text.data(), 1, text.size(), context.Out);
  std::fflush(context.Out);
  const std::string warning = source->Warning();
  if (!warning.empty()) Diagnose(context.Err, name, warning);
  const std::string error = source->Error();
  if (!error.empty()) Diagnose(context.Err, name, error);
  return error.empty();
}
