#include "strum_refiner.h"

#include <algorithm>
#include <cmath>

namespace {

std::size_t Samples(double seconds) { return static_cast<std::size_t>(seconds * kStrumSampleRate); }

const std::size_t kFrame = OnsetParameters{}.Frame;

}  // namespace

StrumRefiner::StrumRefiner(std::vector<StrumString> strings, RefineParameters parameters)
    : estimator_(std::move(strings)), parameters_(parameters) {}

std::vector<StrumUpdate> StrumRefiner::Push(std::span<const std::int16_t> samples) {
  std::vector<StrumUpdate> out;
  const std::vector<std::size_t> onsets = onsets_.Push(samples);
  sound_.insert(sound_.end(), samples.begin(), samples.end());
  for (std::size_t onset : onsets) {
    ReadDue(onset, out);  // what the strum before had due until this one began
    Begin(onset);
  }
  const std::size_t end = start_ + sound_.size();
  ReadDue(end, out);
  if (strum_ && end > *strum_ + Samples(parameters_.LastSeconds)) strum_.reset();
  // Kept: the strum followed, and the frame an onset may yet be found at the start of.
  std::size_t keep_from = end - std::min(end, kFrame);
  if (strum_) keep_from = std::min(keep_from, *strum_);
  if (keep_from > start_) {
    sound_.erase(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(keep_from - start_));
    start_ = keep_from;
  }
  return out;
}

void StrumRefiner::Begin(std::size_t onset) {
  strum_ = onset;
  due_ = 0;
  emitted_ = 0;
  const std::size_t strings = estimator_.Strings().size();
  cents_sum_.assign(strings, 0);
  weight_sum_.assign(strings, 0);
  confidence_sum_.assign(strings, 0);
  heard_.assign(strings, 0);
}

void StrumRefiner::ReadDue(std::size_t end, std::vector<StrumUpdate>& out) {
  if (!strum_) return;
  const std::size_t begin = *strum_;
  const std::size_t stop = std::min(end, start_ + sound_.size());
  if (stop <= begin || begin < start_) return;
  const double age = static_cast<double>(stop - begin) / kStrumSampleRate;
  // The latest reading due by now; those before it that were missed are passed over.
  const double last = std::min(age, parameters_.LastSeconds);
  if (last < parameters_.FirstSeconds) return;
  const int due = static_cast<int>(
      std::floor((last - parameters_.FirstSeconds) / parameters_.EverySeconds + 1e-9));
  if (due < due_) return;
  due_ = due + 1;
  const std::size_t length =
      Samples(parameters_.FirstSeconds + parameters_.EverySeconds * static_cast<double>(due));
  // Up to a whole strum's worth from its start, then the latest stretch of that length.
  const std::size_t whole = Samples(kStrumSeconds);
  const std::size_t from = begin + (length > whole ? length - whole : 0);
  const std::size_t to = std::min(begin + length, stop);
  std::vector<StrumStringReading> readings =
      estimator_.Estimate(std::span(sound_).subspan(from - start_, to - from));
  const bool heard = std::any_of(readings.begin(), readings.end(),
                                 [](const StrumStringReading& r) { return r.Cents.has_value(); });
  if (!heard) {
    // A knock with no string in it, or strings that have stopped ringing.
    strum_.reset();
    return;
  }
  StrumUpdate update;
  update.Time = static_cast<double>(begin) / kStrumSampleRate;
  update.Reading = emitted_++;
  update.Whole = length >= whole;
  update.Strings = Combine(std::move(readings), update.Whole);
  out.push_back(std::move(update));
}

// A reading over less than a whole strum's worth stands alone until the next; the whole ones are
// averaged, each string's weighed by its confidence, so that the estimate settles as the strings
// ring. A string heard in none of them is not heard; one that has died away keeps its average.
std::vector<StrumStringReading> StrumRefiner::Combine(std::vector<StrumStringReading> readings,
                                                      bool whole) {
  if (!whole) return readings;
  const std::vector<StrumString>& strings = estimator_.Strings();
  for (std::size_t s = 0; s < readings.size(); ++s) {
    StrumStringReading& reading = readings[s];
    if (reading.Cents) {
      // A heard string's confidence may fade to nothing; it still counts, a little.
      const double weight = std::max(reading.Confidence, 1e-3);
      cents_sum_[s] += *reading.Cents * weight;
      weight_sum_[s] += weight;
      confidence_sum_[s] += reading.Confidence;
      ++heard_[s];
    }
    if (heard_[s] == 0) continue;
    reading.Cents = cents_sum_[s] / weight_sum_[s];
    reading.Frequency = strings[s].Target * std::exp2(*reading.Cents / 1200);
    reading.Confidence = confidence_sum_[s] / heard_[s];
  }
  return readings;
}
