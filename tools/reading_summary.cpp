/*
 * Counts every block, but keeps the frequencies of the stable ones only, from which the median is
 * taken on request.
 */
#include "reading_summary.h"

#include <algorithm>

void ReadingSummary::Add(const BlockAnalysis& analysis) {
  ++blocks_;
  if (analysis.Stable) stable_.push_back(analysis.Frequency);
}

std::optional<float> ReadingSummary::MedianFrequency() const {
  if (stable_.empty()) return std::nullopt;
  // With an even count this is the lower of the two middle values: four readings give index 1, so
  // the result is always a frequency that was read.
  const auto middle = stable_.begin() + static_cast<std::ptrdiff_t>((stable_.size() - 1) / 2);
  // Puts the right value at `middle` without a full sort, and reorders stable_ although the method
  // is const; nothing may rely on the order of arrival.
  std::nth_element(stable_.begin(), middle, stable_.end());
  return *middle;
}
