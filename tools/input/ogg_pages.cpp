/*
 * Walks an Ogg stream through a state machine: fixed header, segment table, body, then the next
 * header. Phase and counters persist between calls, so a page may be split anywhere across the
 * pieces fed. Only header bytes are stored; body bytes are just counted.
 */
#include "ogg_pages.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kEndOfStream = 0x04;
constexpr std::size_t kFlagsAt = 5;
constexpr std::size_t kSegmentCountAt = 26;

}  // namespace

void OggPages::Feed(std::span<const unsigned char> bytes) {
  while (!bytes.empty() && phase_ != Phase::kLost) {
    if (phase_ == Phase::kBody) {
      const auto skipped =
          static_cast<std::size_t>(std::min<std::uint64_t>(body_left_, bytes.size()));
      body_left_ -= skipped;
      offset_ += skipped;
      bytes = bytes.subspan(skipped);
      if (body_left_ == 0) EndPage();
      continue;
    }
    // Both header phases fill one buffer, so `have_` runs on: with 3 segments the target grows
    // from 27 to 30.
    const std::size_t wanted = (phase_ == Phase::kHeader ? kFixedHeader : kFixedHeader + segments_);
    const std::size_t taken = std::min(wanted - have_, bytes.size());
    std::memcpy(header_.data() + have_, bytes.data(), taken);
    have_ += taken;
    offset_ += taken;
    bytes = bytes.subspan(taken);
    if (have_ == wanted) FinishHeader();
  }
}

void OggPages::FinishHeader() {
  if (phase_ == Phase::kHeader) {
    if (std::memcmp(header_.data(), "OggS", 4) != 0 || header_[4] != 0) {
      // Nothing leaves this phase, so later bytes are ignored and CutAt reports no cut.
      phase_ = Phase::kLost;
      return;
    }
    segments_ = header_[kSegmentCountAt];
    phase_ = Phase::kSegments;
    // An empty table falls through, because the stream may end here and no further byte would
    // complete the page.
    if (segments_ > 0) return;
  }
  body_left_ = 0;
  // Entries 255, 255 and 10 make a body of 520 bytes.
  for (std::size_t i = 0; i < segments_; ++i) body_left_ += header_[kFixedHeader + i];
  phase_ = Phase::kBody;
  if (body_left_ == 0) EndPage();
}

void OggPages::EndPage() {
  ++pages_;
  // Feed advances `offset_` before this runs, so it already counts the page's last byte.
  page_end_ = offset_;
  last_closes_ = (header_[kFlagsAt] & kEndOfStream) != 0;
  phase_ = Phase::kHeader;
  have_ = 0;
}

std::string OggPages::CutAt() const {
  if (phase_ == Phase::kLost) return {};
  // A few bytes at the end that cannot start a page are not Ogg's.
  if (phase_ == Phase::kHeader &&
      std::memcmp(header_.data(), "OggS", std::min<std::size_t>(have_, 4)) != 0) {
    return {};
  }
  const bool inside_page = offset_ != page_end_;
  if (inside_page) {
    return "it ends inside page " + std::to_string(pages_ + 1) + ", after " +
           std::to_string(offset_) + " bytes";
  }
  // An empty input has no pages and is not called cut.
  if (pages_ == 0 || last_closes_) return {};
  return "it ends after page " + std::to_string(pages_) + " (" + std::to_string(offset_) +
         " bytes), which does not close the stream";
}
