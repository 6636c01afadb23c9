#include "reading_summary.h"

#include <algorithm>

void ReadingSummary::Add(const BlockAnalysis& analysis, bool assisted) {
  ++blocks_;
  if (assisted) ++assisted_;
  if (analysis.Stable) stable_.push_back(analysis.Frequency);
}

std::optional<float> ReadingSummary::MedianFrequency() const {
  if (stable_.empty()) return std::nullopt;
  // A copy to reorder: asked once an input, and small (155 KiB for an hour).
  std::vector<float> sorted = stable_;
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>((sorted.size() - 1) / 2);
  std::nth_element(sorted.begin(), middle, sorted.end());
  return *middle;
}
